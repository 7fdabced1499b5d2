// The revision 2 to 4 standard security handler: generation and checking
// agree, the revision rules hold, and malformed values are refused safely.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hex.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/pdf_security_r2_r4.h"

namespace {

using securitytest::ToHex;
using Bytes = std::vector<std::uint8_t>;

// Sixteen-byte file identifier given to every generation and every check in this file, so both
// sides always hash the same identifier.
const Bytes kFileId = {0x6a, 0x90, 0x6a, 0x48, 0xc0, 0x7a, 0x30, 0xc9, 0xad, 0x7d, 0x9d, 0x76, 0x62, 0x30, 0xbd, 0x75};
// The same P goes to generation and to each check, so the two always agree on it.
constexpr std::uint32_t kP = 0xFFFFFFFC;

// One generated revision 2 to 4 document; the constructor fills O, U and key, and Run checks a
// password against those O and U.
struct Document {
  std::uint32_t R;
  unsigned int key_len;
  int encrypt_metadata;
  std::string owner, user;
  // O and U are 32 bytes each; key holds 16, of which only the first key_len are compared through
  // Key().
  std::uint8_t O[32], U[32], key[16];

  Document(std::uint32_t r, unsigned int len, int em, std::string o, std::string u)
      : R(r), key_len(len), encrypt_metadata(em), owner(std::move(o)), user(std::move(u)) {
    // Generation runs in the constructor, so O, U and key are ready before any Run.
    PDF_GenerateEncryptParams(owner.data(), static_cast<unsigned int>(owner.size()), user.data(),
                              static_cast<unsigned int>(user.size()), O, U, kP, kFileId.data(),
                              static_cast<unsigned int>(kFileId.size()), R, key, key_len, encrypt_metadata);
  }

  // Result, file key and recovered user password of one check.
  struct Check {
    std::uint32_t result;
    std::string key, recovered;
  };
  // room is the capacity offered for the recovered user password; it must not exceed the 64-byte
  // buffer below.
  Check Run(const std::string& password, std::uint32_t mode, unsigned int room = 64) const {
    // Zeroed so that bytes the check does not write read as zero rather than leftover stack
    // contents.
    std::uint8_t found[16] = {};
    char recovered[64] = {};
    // In: how many bytes may be written; out: how many were, which sets the length of the returned
    // string.
    unsigned int recovered_len = room;
    std::uint32_t r = PDF_CheckPassword(password.data(), static_cast<unsigned int>(password.size()), O, 32, U, 32, kP,
                                        kFileId.data(), static_cast<unsigned int>(kFileId.size()), R, found, key_len,
                                        mode, encrypt_metadata, recovered, &recovered_len);
    // Only the first key_len bytes of found are turned to hex, matching how Key() reads the
    // generated key.
    return {r, ToHex(found, key_len), std::string(recovered, recovered_len)};
  }
  std::string Key() const { return ToHex(key, key_len); }
};

TEST(PdfSecurity, PaddingCutsAt32AndTreatsNullAsEmpty) {
  std::uint8_t a[32], b[32], c[32], d[32];
  // 35 bytes pad exactly like their first 32, so anything past 32 bytes is dropped.
  __PDF_Pad("0123456789abcdef0123456789abcdefXYZ", 35, a);
  __PDF_Pad("0123456789abcdef0123456789abcdef", 32, b);
  EXPECT_EQ(0, std::memcmp(a, b, 32));
  // A null pointer with a nonzero length pads like the empty password.
  __PDF_Pad(nullptr, 7, c);
  __PDF_Pad("", 0, d);
  EXPECT_EQ(0, std::memcmp(c, d, 32));
  // An empty password pads to exactly this fixed 32-byte sequence.
  EXPECT_EQ(ToHex(d, 32), "28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
}

TEST(PdfSecurity, GeneratedParametersCheckInEveryMode) {
  // Cases cover R2 with a 5-byte key, a 7-byte R3 key, an empty user, an empty owner, equal
  // passwords and a user password of exactly 32 bytes.
  const Document docs[] = {
      {2, 5, 1, "owner", "user"},     {3, 16, 1, "bob", "alice"}, {3, 7, 1, "o", ""},
      {4, 16, 0, "owner", "user"},    {4, 16, 1, "", "u"},        {3, 16, 1, "same", "same"},
      {3, 16, 1, "o", "exactly-thirty-two-bytes-long!!!"},
  };
  for (const auto& doc : docs) {
    SCOPED_TRACE("R" + std::to_string(doc.R) + " owner=" + doc.owner + " user=" + doc.user);
    auto user = doc.Run(doc.user, 1);
    EXPECT_EQ(user.result, 1u);
    EXPECT_EQ(user.key, doc.Key());
    // Mode 2 accepts only the owner password, yields the same file key and gives back the user
    // password.
    auto owner = doc.Run(doc.owner, 2);
    EXPECT_EQ(owner.result, 2u);
    EXPECT_EQ(owner.key, doc.Key());
    EXPECT_EQ(owner.recovered, doc.user);
    // Mode 0, and mode 7 too, accept the owner password with result 2.
    EXPECT_EQ(doc.Run(doc.owner, 0).result, 2u);
    EXPECT_EQ(doc.Run(doc.owner, 7).result, 2u);
    // When both passwords are equal, mode 0 reports 2 rather than 1: the owner result wins.
    EXPECT_EQ(doc.Run(doc.user, 0).result, doc.user == doc.owner ? 2u : 1u);
    EXPECT_EQ(doc.Run("wrong", 0).result, 0u);
    EXPECT_EQ(doc.Run("wrong", 1).result, 0u);
    EXPECT_EQ(doc.Run("wrong", 2).result, 0u);
  }
}

TEST(PdfSecurity, RecoveredUserPasswordRespectsTheRoom) {
  const Document doc(3, 16, 1, "owner", "ninebytes");
  // With 5 bytes of room the 9-byte user password comes back as its first 5, and the check still
  // succeeds.
  auto cut = doc.Run("owner", 2, 5);
  EXPECT_EQ(cut.result, 2u);
  EXPECT_EQ(cut.recovered, "nineb");
  // No room: nothing is written and the length stays 0.
  EXPECT_EQ(doc.Run("owner", 2, 0).recovered, "");
  // The user password beyond 32 bytes is not part of the document.
  const Document long_user(3, 16, 1, "owner", std::string(40, 'x'));
  // The user password is cut to 32 bytes when O is made, so only 32 bytes can come back.
  EXPECT_EQ(long_user.Run("owner", 2).recovered, std::string(32, 'x'));
}

TEST(PdfSecurity, Revision2ComparesAllOfUAndLaterRevisionsHalf) {
  Document r2(2, 5, 1, "o", "u"), r3(3, 16, 1, "o", "u");
  // Byte 20 lies past the first 16 bytes of U: R2 compares all 32 bytes and fails, while R3
  // compares the first 16 only and still passes.
  r2.U[20] ^= 1;
  r3.U[20] ^= 1;
  EXPECT_EQ(r2.Run("u", 1).result, 0u);
  EXPECT_EQ(r3.Run("u", 1).result, 1u);
}

TEST(PdfSecurity, EncryptMetadataChangesTheKeyFromRevision4) {
  // From revision 4, encrypt_metadata 0 changes the key; at revision 3 the flag has no effect.
  EXPECT_NE(Document(4, 16, 0, "o", "u").Key(), Document(4, 16, 1, "o", "u").Key());
  EXPECT_EQ(Document(3, 16, 0, "o", "u").Key(), Document(3, 16, 1, "o", "u").Key());
}

TEST(PdfSecurity, ObjectKeys) {
  const std::uint8_t file_key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    unsigned int key_len, expected_len;
  };
  // The object key is key_len + 5 bytes, capped at 16: 5 gives 10, and 11 would give 16 as well.
  for (const Case c : {Case{5, 10}, Case{11, 16}, Case{16, 16}}) {
    std::uint8_t rc4[16], aes[16];
    unsigned int rc4_len = 0, aes_len = 0;
    PDF_GenerateRC4Key(file_key, c.key_len, 0x12345678, 0xABCD, rc4, &rc4_len);
    PDF_GenerateAESKey(file_key, c.key_len, 0x12345678, 0xABCD, aes, &aes_len);
    EXPECT_EQ(rc4_len, c.expected_len);
    EXPECT_EQ(aes_len, c.expected_len);
    // Only the low 3 bytes of the object and 2 of the generation number count.
    const std::uint8_t numbers[] = {0x78, 0x56, 0x34, 0xCD, 0xAB};
    // The md5 object hashes the same input as the library; the RC4 key must equal the first
    // rc4_len bytes of its digest.
    AAD md5;
    md5.Update(file_key, c.key_len);
    md5.Update(numbers, 5);
    EXPECT_EQ(ToHex(rc4, rc4_len), ToHex(md5.Get(), rc4_len));
    // The AES key hashes the same input with the four bytes "sAlT" added after it.
    md5.Update("sAlT", 4);
    EXPECT_EQ(ToHex(aes, aes_len), ToHex(md5.Get(), aes_len));
  }
}

// A key length above 16 is taken as 16: only the 16 bytes a file key has
// are read (the key is exactly sized so that the sanitizers see an overread).
TEST(PdfSecurity, ObjectKeysTakeLongKeyLengthsAs16) {
  const Bytes file_key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  using Derive = void (*)(const unsigned char*, unsigned int, std::uint32_t, std::uint32_t, unsigned char*,
                          unsigned int*);
  for (const Derive derive : {Derive{PDF_GenerateRC4Key}, Derive{PDF_GenerateAESKey}}) {
    std::uint8_t expected[16], key[16];
    unsigned int expected_len = 0;
    // Reference key made with key_len 16, the largest length that is read.
    derive(file_key.data(), 16, 7, 0, expected, &expected_len);
    // Lengths 17, 32 and the largest unsigned value must all give the 16-byte reference key.
    for (unsigned int key_len : {17u, 32u, 0xFFFFFFFFu}) {
      unsigned int len = 0;
      derive(file_key.data(), key_len, 7, 0, key, &len);
      EXPECT_EQ(len, 16u) << key_len;
      EXPECT_EQ(ToHex(key, len), ToHex(expected, expected_len)) << key_len;
    }
  }
  Bytes once = {'a', 'b', 'c'}, twice = once;
  // The same cap holds for PDF_Crypt: key length 32 must encrypt exactly as 16 does.
  PDF_Crypt(file_key.data(), 16, 7, 0, once.data(), once.data(), 3);
  PDF_Crypt(file_key.data(), 32, 7, 0, twice.data(), twice.data(), 3);
  EXPECT_EQ(once, twice);
}

TEST(PdfSecurity, CryptTwiceRestores) {
  const std::uint8_t key[5] = {0xe0, 0x19, 0x7e, 0x98, 0x6f};
  std::string text = "a string in object 12 0";
  const std::string original = text;
  auto* p = reinterpret_cast<std::uint8_t*>(text.data());
  // Encrypts in place, with source and destination the same buffer.
  PDF_Crypt(key, 5, 12, 0, p, p, static_cast<unsigned int>(text.size()));
  // The first call must change the text, or the restore below would prove nothing.
  EXPECT_NE(text, original);
  PDF_Crypt(key, 5, 12, 0, p, p, static_cast<unsigned int>(text.size()));
  EXPECT_EQ(text, original);
}

TEST(PdfSecurity, MalformedValuesMatchNothingAndStayInBounds) {
  const Document doc(3, 16, 1, "owner", "user");
  struct Case {
    const char* name;
    unsigned int o_len, u_len;
    std::uint32_t R;
    unsigned int key_len;
  };
  // Covers a truncated O or U, revisions outside 2 to 4, and key lengths 0, 17 and 1000.
  const Case cases[] = {
      {"short O", 31, 32, 3, 16}, {"short U", 32, 15, 3, 16}, {"R0", 32, 32, 0, 16},
      {"R1", 32, 32, 1, 16},      {"R99", 32, 32, 99, 16},    {"key 0", 32, 32, 3, 0},
      {"key 17", 32, 32, 3, 17},  {"key 1000", 32, 32, 3, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly sized copies so that the sanitizers see any overread.
    Bytes O(doc.O, doc.O + c.o_len), U(doc.U, doc.U + c.u_len), key(16);
    char recovered[32];
    // room is not reset between the two passwords, so the second call gets whatever length the
    // first wrote back.
    unsigned int room = sizeof recovered;
    for (const char* password : {"owner", "user"}) {
      const std::uint32_t r = PDF_CheckPassword(password, static_cast<unsigned int>(std::strlen(password)), O.data(),
                                                c.o_len, U.data(), c.u_len, kP, kFileId.data(), 16, c.R, key.data(),
                                                c.key_len, 0, 1, recovered, &room);
      // Only short entries and revisions below 2 must be refused; the other cases need only stay
      // in bounds, which the sanitizers check.
      if (std::string(c.name).rfind("short", 0) == 0 || c.R < 2) {
        EXPECT_EQ(r, 0u) << password;
      }
    }
  }
}

// A missing O, U or file identifier matches nothing, in every mode, even
// when its length says it is there.
TEST(PdfSecurity, MissingValuesMatchNothing) {
  const Document doc(3, 16, 1, "owner", "user");
  struct Case {
    const char* name;
    bool o, u, id;
  };
  for (const Case c : {Case{"no O", false, true, true}, Case{"no U", true, false, true},
                       Case{"no file id", true, true, false}}) {
    // Each missing entry is tried in modes 0, 1 and 2, with both passwords.
    for (std::uint32_t mode : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      std::uint8_t key[16];
      char recovered[32];
      unsigned int room = sizeof recovered;
      for (const char* password : {"owner", "user"}) {
        EXPECT_EQ(PDF_CheckPassword(password, static_cast<unsigned int>(std::strlen(password)),
                                    c.o ? doc.O : nullptr, 32, c.u ? doc.U : nullptr, 32, kP,
                                    c.id ? kFileId.data() : nullptr, 16, doc.R, key, 16, mode, 1, recovered, &room),
                  0u)
            << password;
      }
    }
  }
}

}  // namespace
