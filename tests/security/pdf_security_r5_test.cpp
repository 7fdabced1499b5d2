// The AES-256 (revision 5) security handler: generated documents check with
// the right passwords only, Perms guards P and EncryptMetadata, and every
// generation is fresh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "hex.h"
#include "pdfcodecs/security/pdf_security_r5.h"

namespace {

using securitytest::ToHex;

// One generated revision 5 document: gen records the inputs, points at the output arrays below,
// and receives the file key.
struct Document {
  std::string owner, user;
  std::uint8_t O[48], U[48], OE[32], UE[32], Perms[16];
  PDF_GenerateEncryptParamsV5 gen{};

  Document(std::string o, std::string u, std::uint32_t P = 0xFFFFFFFC, int em = 1)
      : owner(std::move(o)), user(std::move(u)) {
    // gen points into owner, user and this object's arrays, so the object must stay where it is.
    gen = {owner.data(), static_cast<std::uint32_t>(owner.size()), user.data(),
           static_cast<std::uint32_t>(user.size()), P, em, O, U, OE, UE, Perms, {}};
    PDF_GenerateEncryptParams_V5(gen);
  }
  // A copy would keep gen pointing at the original's strings and arrays.
  Document(const Document&) = delete;

  // Builds a check record from this document's entries, with P and encryptMetadata read from gen;
  // callers may change fields before checking.
  PDF_CheckPasswordV5 Record(std::string_view password, std::uint32_t mode) const {
    PDF_CheckPasswordV5 check{password.data(), static_cast<std::uint32_t>(password.size()), O, U, OE, UE, Perms,
                              gen.P, gen.encryptMetadata, mode, {}};
    return check;
  }
  // Any success must also give back exactly the generated 32-byte file key.
  std::uint32_t Check(std::string_view password, std::uint32_t mode = 0) const {
    auto record = Record(password, mode);
    const std::uint32_t r = PDF_CheckPassword_V5(record);
    if (r != 0) {
      EXPECT_EQ(0, std::memcmp(record.fileKey, gen.fileKey, 32)) << password;
    }
    return r;
  }
};

TEST(PdfSecurityV5, PasswordsAndModes) {
  const Document doc("owner5", "user5");
  struct Case {
    const char* password;
    std::uint32_t mode, expected;
  };
  // Mode 1 accepts only the user password and mode 2 only the owner's; mode 9 behaves like 0 here,
  // and the empty password matches nothing.
  const Case cases[] = {{"owner5", 0, 2}, {"user5", 0, 1}, {"other", 0, 0}, {"owner5", 1, 0}, {"user5", 2, 0},
                        {"owner5", 2, 2}, {"user5", 1, 1}, {"", 0, 0},      {"owner5", 9, 2}};
  for (const auto& c : cases) EXPECT_EQ(doc.Check(c.password, c.mode), c.expected) << c.password << " " << c.mode;
}

TEST(PdfSecurityV5, EqualPasswordsGiveBoth) {
  // In mode 0, equal passwords set both bits, 1 | 2 = 3; modes 1 and 2 report only their own bit.
  EXPECT_EQ(Document("same", "same").Check("same"), 3u);
  EXPECT_EQ(Document("", "").Check(""), 3u);
  EXPECT_EQ(Document("same", "same").Check("same", 1), 1u);
  EXPECT_EQ(Document("same", "same").Check("same", 2), 2u);
}

TEST(PdfSecurityV5, PasswordsAreCutAt127Bytes) {
  const std::string long_owner(200, 'o'), long_user(200, 'u');
  const Document doc(long_owner, long_user);
  // Generation cuts each password to 127 bytes and writes the cut length back into gen.
  EXPECT_EQ(doc.gen.ownerPasswordLen, 127u);
  EXPECT_EQ(doc.gen.userPasswordLen, 127u);
  EXPECT_EQ(doc.Check(long_owner.substr(0, 127)), 2u);
  auto record = doc.Record(long_user, 0);
  // The whole 200-byte password passes and passwordLen comes back as 127, while 126 bytes do not
  // pass.
  EXPECT_EQ(PDF_CheckPassword_V5(record), 1u);
  EXPECT_EQ(record.passwordLen, 127u);
  EXPECT_EQ(doc.Check(long_user.substr(0, 126)), 0u);
}

TEST(PdfSecurityV5, PermsGuardsPAndEncryptMetadata) {
  Document doc("owner", "user");
  auto changed_p = doc.Record("user", 0);
  // Changing P in the record alone makes the check fail, because Perms no longer matches it.
  changed_p.P = 0xFFFFF0C4;
  EXPECT_EQ(PDF_CheckPassword_V5(changed_p), 0u);
  auto flipped = doc.Record("owner", 0);
  flipped.encryptMetadata = 0;
  EXPECT_EQ(PDF_CheckPassword_V5(flipped), 0u);

  doc.gen.P = 0xFFFFF0C4;
  // Once Perms is remade for the new P, both passwords pass again, since Record reads P from gen.
  PDF_UpdatePerms_V5(doc.gen);
  EXPECT_EQ(doc.Check("user"), 1u);
  EXPECT_EQ(doc.Check("owner"), 2u);
  doc.gen.encryptMetadata = 0;
  PDF_UpdatePerms_V5(doc.gen);
  EXPECT_EQ(doc.Check("owner"), 2u);

  // One flipped bit in Perms makes both passwords fail.
  doc.Perms[10] ^= 0x01;  // "adb" no longer decrypts
  EXPECT_EQ(doc.Check("user"), 0u);
  EXPECT_EQ(doc.Check("owner"), 0u);
}

TEST(PdfSecurityV5, EveryGenerationIsFresh) {
  const Document a("owner", "user"), b("owner", "user");
  // Two generations from identical inputs must differ in every output, including the U salts.
  EXPECT_NE(ToHex(a.gen.fileKey, 32), ToHex(b.gen.fileKey, 32));
  EXPECT_NE(ToHex(a.O, 48), ToHex(b.O, 48));
  EXPECT_NE(ToHex(a.U, 48), ToHex(b.U, 48));
  EXPECT_NE(ToHex(a.U + 32, 16), ToHex(b.U + 32, 16));  // salts
  EXPECT_NE(ToHex(a.OE, 32), ToHex(b.OE, 32));
  EXPECT_NE(ToHex(a.UE, 32), ToHex(b.UE, 32));
  EXPECT_NE(ToHex(a.Perms, 16), ToHex(b.Perms, 16));
}

TEST(PdfSecurityV5, MissingValuesMatchNothing) {
  const Document doc("owner", "user");
  for (int missing = 0; missing < 5; ++missing) {
    auto record = doc.Record("owner", 0);
    // Index 0 is O, 1 U, 2 OE, 3 UE and 4 Perms.
    const unsigned char** fields[] = {&record.O, &record.U, &record.OE, &record.UE, &record.Perms};
    *fields[missing] = nullptr;
    const std::uint32_t r = PDF_CheckPassword_V5(record);
    if (missing != 3) {  // UE matters only to the user password
      EXPECT_EQ(r, 0u) << missing;
    }
    auto by_user = doc.Record("user", 0);
    const unsigned char** user_fields[] = {&by_user.O, &by_user.U, &by_user.OE, &by_user.UE, &by_user.Perms};
    *user_fields[missing] = nullptr;
    // For the user password only a missing U, UE or Perms is required to fail.
    if (missing != 0 && missing != 2) {
      EXPECT_EQ(PDF_CheckPassword_V5(by_user), 0u) << missing;
    }
  }
  auto null_password = doc.Record("", 0);
  // A null password with a nonzero length must match nothing.
  null_password.password = nullptr;
  null_password.passwordLen = 5;
  EXPECT_EQ(PDF_CheckPassword_V5(null_password), 0u);
}

}  // namespace
