/*
 * Derives and checks the keys of the PDF standard security handler for revisions 2 to 4, built
 * from AAD digests and AAC passes. PDF_GenerateEncryptParams builds O from the owner and user
 * passwords, then U and the file key through PDF_GenerateUValue. PDF_CheckPassword goes the other
 * way: it compares a computed U with the stored one, either from the given password or from a user
 * password recovered out of O, and leaves the file key in fileKey. PDF_Crypt and the key functions
 * turn that file key into per-object keys. Passwords are padded to 32 bytes by __PDF_Pad, and key
 * lengths are capped at 16 bytes by KeyBytes.
 */
#include "pdfcodecs/security/pdf_security_r2_r4.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/rc4.h"
#include "security/byte_order.h"
#include "security/password_padding.h"
#include "security/wipe.h"

namespace {

using pdfcodecs::security::kPasswordPadding;
using pdfcodecs::security::Wipe;

constexpr unsigned int kPadded = 32;
constexpr unsigned int kMaxKey = 16;  // keys are cut from one MD5 digest

// The key bytes actually used: never more than the digest they come from.
unsigned int KeyBytes(unsigned int keyLen) { return std::min(keyLen, kMaxKey); }

// Revision 3 and later rehash the digest 50 times.
void Rehash50(unsigned char (&digest)[16], unsigned int keyBytes) {
  // Each of the 50 rounds hashes only the first keyBytes of the digest and replaces all 16 bytes:
  // with a 5-byte key, 5 bytes go in each time.
  AAD md5;
  for (int k = 0; k < 50; ++k) {
    // Init is needed every round, because Get leaves the running hash in place.
    md5.Init();
    md5.Update(digest, keyBytes);
    std::memcpy(digest, md5.Get(), 16);
  }
}

// RC4 over data once per i in [first, last] (stepping towards last), each
// pass keyed with every key byte XOR i. The working key stays on the stack.
void XorKeyedPasses(const unsigned char* key, unsigned int keyBytes, unsigned char* data, unsigned int len,
                    int first, int last) {
  unsigned char pass_key[kMaxKey];
  // first 19 and last 1 give passes 19, 18, ..., 1; first equal to last gives a single pass.
  const int step = first <= last ? 1 : -1;
  for (int i = first;; i += step) {
    // At every call site i stays within 0..19, so the XOR only changes low bits of each key byte.
    for (unsigned int k = 0; k < keyBytes; ++k) pass_key[k] = static_cast<unsigned char>(key[k] ^ i);
    AAC rc4;
    rc4.Init(pass_key, keyBytes);
    rc4.Process(data, data, len);
    // The check follows the pass, so last itself is processed.
    if (i == last) break;
  }
  Wipe(pass_key, sizeof pass_key);
}

// Algorithm 3, steps a-d: the RC4 key that O is made with, from the owner
// password.
void OwnerPasswordKey(const char* password, unsigned int len, std::uint32_t R, unsigned int keyBytes,
                      unsigned char (&digest)[16]) {
  unsigned char padded[kPadded];
  __PDF_Pad(password, len, padded);
  AAD md5;
  md5.Update(padded, kPadded);
  std::memcpy(digest, md5.Get(), 16);
  if (R >= 3) Rehash50(digest, keyBytes);
  Wipe(padded, sizeof padded);
}

// Algorithm 2: the file key from a (user) password.
void PDF_GenerateFileKey(const char* password, unsigned int passwordLen, const unsigned char* O, unsigned int OLen,
                         std::uint32_t P, const unsigned char* fileId, unsigned int fileIdLen, std::uint32_t R,
                         unsigned char* fileKey, unsigned int keyLen, int encryptMetadata) {
  const unsigned int key_bytes = KeyBytes(keyLen);
  unsigned char padded[kPadded];
  __PDF_Pad(password, passwordLen, padded);
  unsigned char p_bytes[4];
  // P enters the hash as four bytes, low byte first.
  pdfcodecs::security::StoreLittleEndian32(p_bytes, P);

  AAD md5;
  md5.Update(padded, kPadded);
  md5.Update(O, OLen);
  md5.Update(p_bytes, 4);
  // Skipped when empty, so a null fileId with length 0 never reaches Update.
  if (fileIdLen > 0) md5.Update(fileId, fileIdLen);
  if (R >= 4 && encryptMetadata == 0) {
    static constexpr unsigned char kMetadataClear[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    md5.Update(kMetadataClear, 4);
  }
  unsigned char digest[16];
  std::memcpy(digest, md5.Get(), 16);
  if (R >= 3) Rehash50(digest, key_bytes);
  // fileKey receives min(keyLen, 16) bytes: keyLen 5 gives 5, keyLen 40 gives 16.
  std::memcpy(fileKey, digest, key_bytes);
  Wipe(digest, sizeof digest);
  Wipe(padded, sizeof padded);
}

// Algorithms 4 and 5: the file key, then U from it. Revisions below 2 leave
// U alone.
void PDF_GenerateUValue(const char* password, unsigned int passwordLen, const unsigned char* O, unsigned int OLen,
                        unsigned char* U, std::uint32_t P, const unsigned char* fileId, unsigned int fileIdLen,
                        std::uint32_t R, unsigned char* fileKey, unsigned int keyLen, int encryptMetadata) {
  PDF_GenerateFileKey(password, passwordLen, O, OLen, P, fileId, fileIdLen, R, fileKey, keyLen, encryptMetadata);
  const unsigned int key_bytes = KeyBytes(keyLen);
  // Revision 2: U is the 32-byte padding string run through AAC keyed with the file key.
  if (R == 2) {
    AAC rc4;
    rc4.Init(fileKey, key_bytes);
    rc4.Process(kPasswordPadding, U, kPadded);
  } else if (R >= 3) {
    AAD md5;
    md5.Update(kPasswordPadding, kPadded);
    if (fileIdLen > 0) md5.Update(fileId, fileIdLen);
    std::memcpy(U, md5.Get(), 16);
    // Twenty passes over the 16-byte hash of the padding and file identifier, keyed with the file
    // key XOR 0 through 19.
    XorKeyedPasses(fileKey, key_bytes, U, 16, 0, 19);
    // The second half is filled from the padding string; for revision 3 and later, CheckUser
    // compares only the first 16 bytes.
    std::memcpy(U + 16, kPasswordPadding, 16);
  }
}

// Length of the user password inside its padded form: the first position
// from which the rest is a prefix of the padding string.
unsigned int UnpaddedLength(const unsigned char (&padded)[kPadded]) {
  // A 5-byte password followed by 27 padding bytes yields 5; when no position matches, all 32
  // bytes count as password.
  for (unsigned int p = 0; p < kPadded; ++p)
    if (std::memcmp(padded + p, kPasswordPadding, kPadded - p) == 0) return p;
  return kPadded;
}

// Returns 1 on a match and 0 otherwise. Unless the early return is taken, fileKey is written
// before the comparison, so it holds the derived key even on a mismatch.
std::uint32_t CheckUser(const char* password, unsigned int passwordLen, const unsigned char* O, unsigned int OLen,
                        const unsigned char* U, unsigned int ULen, std::uint32_t P, const unsigned char* fileId,
                        unsigned int fileIdLen, std::uint32_t R, unsigned char* fileKey, unsigned int keyLen,
                        int encryptMetadata) {
  // The file key hashes all of O and the file identifier: missing ones
  // match nothing.
  if ((O == nullptr && OLen > 0) || (fileId == nullptr && fileIdLen > 0)) return 0;
  unsigned char computed[kPadded] = {};
  PDF_GenerateUValue(password, passwordLen, O, OLen, computed, P, fileId, fileIdLen, R, fileKey, keyLen,
                     encryptMetadata);
  // Revisions below 2 have no U to compare; a U shorter than the compared
  // part cannot match.
  const unsigned int compared = R >= 3 ? 16 : kPadded;
  if (R < 2 || U == nullptr || ULen < compared) return 0;
  return std::memcmp(computed, U, compared) == 0 ? 1 : 0;
}

// Algorithm 7, with recovery of the user password.
std::uint32_t CheckOwner(const char* password, unsigned int passwordLen, const unsigned char* O, unsigned int OLen,
                         const unsigned char* U, unsigned int ULen, std::uint32_t P, const unsigned char* fileId,
                         unsigned int fileIdLen, std::uint32_t R, unsigned char* fileKey, unsigned int keyLen,
                         int encryptMetadata, void* userPassword, unsigned int* userPasswordLen) {
  if (O == nullptr || OLen < kPadded) return 0;
  const unsigned int key_bytes = KeyBytes(keyLen);
  unsigned char digest[16];
  // For every revision, only the first keyBytes of this digest key the passes below.
  OwnerPasswordKey(password, passwordLen, R, key_bytes, digest);

  unsigned char user_padded[kPadded];
  std::memcpy(user_padded, O, kPadded);
  // Runs the passes in the reverse order of PDF_GenerateEncryptParams: 19 down to 1, then 0, whose
  // key is the digest unchanged, since XOR with 0 leaves it as is.
  if (R >= 3) XorKeyedPasses(digest, key_bytes, user_padded, kPadded, 19, 1);
  XorKeyedPasses(digest, key_bytes, user_padded, kPadded, 0, 0);
  Wipe(digest, sizeof digest);

  // Recovery happens only with a buffer and a nonzero capacity in *userPasswordLen. On return that
  // count holds the bytes copied: the unpadded length, cut to the capacity.
  if (userPassword != nullptr && userPasswordLen != nullptr && *userPasswordLen > 0) {
    const unsigned int copied = std::min(UnpaddedLength(user_padded), *userPasswordLen);
    std::memcpy(userPassword, user_padded, copied);
    *userPasswordLen = copied;
  }
  // The recovered 32 bytes are tried as the user password; at full length, __PDF_Pad copies them
  // unchanged. A match makes this an owner success (2) and leaves the file key in fileKey.
  const std::uint32_t user = CheckUser(reinterpret_cast<const char*>(user_padded), kPadded, O, OLen, U, ULen, P,
                                       fileId, fileIdLen, R, fileKey, keyLen, encryptMetadata);
  Wipe(user_padded, sizeof user_padded);
  return user == 1 ? 2 : 0;
}

void ObjectKey(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum, std::uint32_t genNum,
               bool aes, unsigned char* objKey, unsigned int* objKeyLen) {
  unsigned char numbers[5];
  // Bytes 0 to 3 receive objNum low byte first; byte 3 is then overwritten by the generation.
  pdfcodecs::security::StoreLittleEndian32(numbers, objNum);  // the low 3 bytes are used
  numbers[3] = static_cast<unsigned char>(genNum);
  numbers[4] = static_cast<unsigned char>(genNum >> 8);
  const unsigned int key_bytes = KeyBytes(keyLen);  // a file key never has more
  AAD md5;
  md5.Update(fileKey, key_bytes);
  md5.Update(numbers, 5);
  // AES keys hash four extra bytes after the numbers.
  if (aes) md5.Update("sAlT", 4);
  // A 5-byte file key gives 10 bytes; keys of 11 bytes or more give 16, the whole digest, so
  // objKey must hold 16.
  const unsigned int len = std::min(key_bytes + 5, kMaxKey);
  std::memcpy(objKey, md5.Get(), len);
  *objKeyLen = len;
}

}  // namespace

// A null password counts as empty, and anything beyond 32 bytes is cut. A 5-byte password gives
// those 5 bytes followed by the first 27 bytes of kPasswordPadding.
void __PDF_Pad(const char* password, unsigned int len, unsigned char* out) {
  const unsigned int used = password == nullptr ? 0 : std::min(len, kPadded);
  if (used > 0) std::memcpy(out, password, used);
  std::memcpy(out + used, kPasswordPadding, kPadded - used);
}

void PDF_GenerateRC4Key(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum,
                        std::uint32_t genNum, unsigned char* objKey, unsigned int* objKeyLen) {
  ObjectKey(fileKey, keyLen, objNum, genNum, false, objKey, objKeyLen);
}

void PDF_GenerateAESKey(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum,
                        std::uint32_t genNum, unsigned char* objKey, unsigned int* objKeyLen) {
  ObjectKey(fileKey, keyLen, objNum, genNum, true, objKey, objKeyLen);
}

void PDF_Crypt(const unsigned char* fileKey, unsigned int keyLen, std::uint32_t objNum, std::uint32_t genNum,
               const unsigned char* in, unsigned char* out, unsigned int len) {
  unsigned char key[kMaxKey];
  unsigned int key_len = 0;
  PDF_GenerateRC4Key(fileKey, keyLen, objNum, genNum, key, &key_len);
  AAC rc4;
  rc4.Init(key, key_len);
  // The derived key is wiped as soon as AAC is keyed, before any data is processed.
  Wipe(key, sizeof key);
  rc4.Process(in, out, len);
}

void PDF_GenerateEncryptParams(const char* ownerPassword, unsigned int ownerLen, const char* userPassword,
                               unsigned int userLen, unsigned char* O, unsigned char* U, std::uint32_t P,
                               const unsigned char* fileId, unsigned int fileIdLen, std::uint32_t R,
                               unsigned char* fileKey, unsigned int keyLen, int encryptMetadata) {
  const unsigned int key_bytes = KeyBytes(keyLen);
  unsigned char digest[16];
  OwnerPasswordKey(ownerPassword, ownerLen, R, key_bytes, digest);
  // O, which must hold 32 bytes, starts as the padded user password. It then takes pass 0 and, for
  // revision 3 and later, passes 1 to 19; CheckOwner runs these in reverse.
  __PDF_Pad(userPassword, userLen, O);
  XorKeyedPasses(digest, key_bytes, O, kPadded, 0, 0);
  if (R >= 3) XorKeyedPasses(digest, key_bytes, O, kPadded, 1, 19);
  Wipe(digest, sizeof digest);
  // U and fileKey are derived from the user password and the O just built, so O has to be finished
  // first.
  PDF_GenerateUValue(userPassword, userLen, O, kPadded, U, P, fileId, fileIdLen, R, fileKey, keyLen,
                     encryptMetadata);
}

// mode 1 tries only the user password and mode 2 only the owner password; any other mode tries
// owner, then user. The result is 2 for owner, 1 for user, 0 for neither.
std::uint32_t PDF_CheckPassword(const char* password, unsigned int passwordLen, const unsigned char* O,
                                unsigned int OLen, const unsigned char* U, unsigned int ULen, std::uint32_t P,
                                const unsigned char* fileId, unsigned int fileIdLen, std::uint32_t R,
                                unsigned char* fileKey, unsigned int keyLen, std::uint32_t mode, int encryptMetadata,
                                void* userPassword, unsigned int* userPasswordLen) {
  if (mode == 1)
    return CheckUser(password, passwordLen, O, OLen, U, ULen, P, fileId, fileIdLen, R, fileKey, keyLen,
                     encryptMetadata);
  const std::uint32_t owner = CheckOwner(password, passwordLen, O, OLen, U, ULen, P, fileId, fileIdLen, R, fileKey,
                                         keyLen, encryptMetadata, userPassword, userPasswordLen);
  // When the owner check fails in the combined mode, the user check runs and rewrites fileKey.
  if (mode == 2 || owner == 2) return owner;
  return CheckUser(password, passwordLen, O, OLen, U, ULen, P, fileId, fileIdLen, R, fileKey, keyLen,
                   encryptMetadata);
}
