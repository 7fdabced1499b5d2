#include "pdfcodecs/security/pdf_security_r5.h"
#include "pdfcodecs/security/pdf_security_r6.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdfcodecs/platform/random.h"
#include "pdfcodecs/security/aes.h"
#include "pdfcodecs/security/md5.h"
#include "security/byte_order.h"
#include "security/revision6_hash.h"
#include "security/sha256.h"
#include "security/wipe.h"

namespace {

using pdfcodecs::security::SHA256;
using pdfcodecs::security::Wipe;

constexpr std::uint32_t kMaxPassword = 127;
constexpr unsigned int kHash = 32;     // validation hash in O and U
constexpr unsigned int kSalt = 8;
constexpr unsigned int kOwnerUser = 48;  // O and U
constexpr unsigned char kZeroVector[16] = {};

// Feeds 32 fresh bytes from the OS random source to a hash: the file key
// and the salts must not be guessable, so without that source we stop.
template <class Hash>
void FeedRandom(Hash& hash) {
  unsigned char random[32];
  if (QKRandomBytes(random, sizeof random) != 0) std::abort();
  hash.Update(random, sizeof random);
  Wipe(random, sizeof random);
}

std::uint32_t PasswordLength(const char* password, std::uint32_t len) { return password ? len : 0; }

// Feeds a record's fields, one by one (its padding bytes carry nothing).
template <class Hash, class Record>
void FeedFields(Hash& hash, const Record& record) {
  auto feed = [&hash](const auto& field) {
    unsigned char bytes[sizeof field];
    std::memcpy(bytes, &field, sizeof field);
    hash.Update(bytes, sizeof bytes);
  };
  feed(record.ownerPassword);
  feed(record.ownerPasswordLen);
  feed(record.userPassword);
  feed(record.userPasswordLen);
  feed(record.P);
  feed(record.encryptMetadata);
  feed(record.O);
  feed(record.U);
  feed(record.OE);
  feed(record.UE);
  feed(record.Perms);
  hash.Update(record.fileKey, sizeof record.fileKey);
}

// A validation hash or an intermediate key from the password, a salt and,
// for the owner, the 48 bytes of U: one SHA-256 (revision 5) or the
// iterated hash (revision 6). Everything else is the same in both.
using PasswordHashFunction = void (*)(const char* password, std::uint32_t len, const unsigned char* salt,
                                      const unsigned char* u, unsigned char (&out)[32]);

// SHA-256(password, salt[, 48 bytes of U]).
void PasswordHash(const char* password, std::uint32_t len, const unsigned char* salt, const unsigned char* u,
                  unsigned char (&out)[32]) {
  SHA256 sha;
  sha.Update(password, PasswordLength(password, len));
  sha.Update(salt, kSalt);
  if (u) sha.Update(u, kOwnerUser);
  sha.Finish(out);
}

// Writes the 32-byte validation hash in front of the salts in O or U, and
// the file key wrapped (AES-256-CBC, zero vector) with the key salt's key.
void WriteEntry(PasswordHashFunction hash, const char* password, std::uint32_t len, unsigned char* hash_and_salts,
                const unsigned char* u, const unsigned char* fileKey, unsigned char* wrapped) {
  unsigned char digest[32];
  hash(password, len, hash_and_salts + kHash, u, digest);
  std::memcpy(hash_and_salts, digest, kHash);
  hash(password, len, hash_and_salts + kHash + kSalt, u, digest);
  AAE aes;
  aes.SetKey(digest, 256);
  Wipe(digest, sizeof digest);
  aes.Set_CBC_Vector(kZeroVector);
  aes.CBC_Encrypt(fileKey, wrapped, 2);
}

// Validation hash, then the key salt's key that unwraps the file key from
// OE or UE, then the Perms test. 1 when all hold.
std::uint32_t CheckV5(PasswordHashFunction hash, PDF_CheckPasswordV5& params, const unsigned char* hash_and_salts,
                      const unsigned char* u, const unsigned char* wrapped_key) {
  if (!hash_and_salts || !wrapped_key || !params.Perms) return 0;
  unsigned char digest[32];
  hash(params.password, params.passwordLen, hash_and_salts + kHash, u, digest);
  const bool valid = std::memcmp(digest, hash_and_salts, kHash) == 0;
  Wipe(digest, sizeof digest);
  if (!valid) return 0;

  unsigned char intermediate[32];
  hash(params.password, params.passwordLen, hash_and_salts + kHash + kSalt, u, intermediate);
  AAE aes;
  aes.SetKey(intermediate, 256);
  Wipe(intermediate, sizeof intermediate);
  aes.Set_CBC_Vector(kZeroVector);
  aes.CBC_Decrypt(wrapped_key, params.fileKey, 2);

  unsigned char perms[16];
  aes.SetKey(params.fileKey, 256);
  aes.Decrypt(params.Perms, perms, 1);
  const bool matches = pdfcodecs::security::LoadLittleEndian32(perms) == params.P &&
                       perms[8] == (params.encryptMetadata ? 'T' : 'F') && std::memcmp(perms + 9, "adb", 3) == 0;
  Wipe(perms, sizeof perms);
  return matches ? 1 : 0;
}

std::uint32_t PDF_CheckUserPassword_V5(PDF_CheckPasswordV5& params, PasswordHashFunction hash) {
  return CheckV5(hash, params, params.U, nullptr, params.UE);
}

std::uint32_t PDF_CheckOwnerPassword_V5(PDF_CheckPasswordV5& params, PasswordHashFunction hash) {
  if (!params.U) return 0;
  return CheckV5(hash, params, params.O, params.U, params.OE);
}

void GenerateEncryptParams(PDF_GenerateEncryptParamsV5& params, PasswordHashFunction hash) {
  SHA256 sha;
  FeedFields(sha, params);
  FeedRandom(sha);
  sha.Update(params.ownerPassword, PasswordLength(params.ownerPassword, params.ownerPasswordLen));
  sha.Update(params.userPassword, PasswordLength(params.userPassword, params.userPasswordLen));
  params.ownerPasswordLen = std::min(params.ownerPasswordLen, kMaxPassword);
  params.userPasswordLen = std::min(params.userPasswordLen, kMaxPassword);
  sha.Finish(params.fileKey);

  // Salts: the record again, the key run through AES, fresh material.
  sha.Init();
  FeedFields(sha, params);
  unsigned char scrambled[32];
  std::memcpy(scrambled, params.fileKey, sizeof scrambled);
  {
    AAE aes;
    aes.SetKey(params.fileKey, 256);
    aes.Set_CBC_Vector(params.fileKey + 16);
    aes.CBC_Encrypt(scrambled, scrambled, 2);
    aes.CBC_Encrypt(scrambled, scrambled, 2);
  }
  sha.Update(scrambled, sizeof scrambled);
  Wipe(scrambled, sizeof scrambled);
  FeedRandom(sha);
  unsigned char salts[32];
  sha.Finish(salts);

  unsigned char* O = params.O;
  unsigned char* U = params.U;
  std::memcpy(O + kHash, salts, 2 * kSalt);
  std::memcpy(U + kHash, salts + 2 * kSalt, 2 * kSalt);

  // The owner's entry covers all of U, so U comes first.
  WriteEntry(hash, params.userPassword, params.userPasswordLen, U, nullptr, params.fileKey, params.UE);
  WriteEntry(hash, params.ownerPassword, params.ownerPasswordLen, O, U, params.fileKey, params.OE);

  PDF_UpdatePerms_V5(params);
}

std::uint32_t CheckPassword(PDF_CheckPasswordV5& params, PasswordHashFunction hash) {
  params.passwordLen = std::min(params.passwordLen, kMaxPassword);
  std::uint32_t result = 0;
  if (params.mode != 1 && PDF_CheckOwnerPassword_V5(params, hash)) result = 2;
  if (params.mode == 2) return result;
  if (PDF_CheckUserPassword_V5(params, hash)) return result | 1;
  // The user test overwrote the key field; fetch the owner's key again.
  if (result == 2) PDF_CheckOwnerPassword_V5(params, hash);
  return result;
}

}  // namespace

void PDF_GenerateEncryptParams_V5(PDF_GenerateEncryptParamsV5& params) { GenerateEncryptParams(params, PasswordHash); }

void PDF_GenerateEncryptParams_V6(PDF_GenerateEncryptParamsV5& params) {
  GenerateEncryptParams(params, pdfcodecs::security::Revision6Hash);
}

void PDF_UpdatePerms_V5(PDF_GenerateEncryptParamsV5& params) {
  AAD md5;
  FeedFields(md5, params);
  FeedRandom(md5);

  unsigned char plain[16];
  pdfcodecs::security::StoreLittleEndian32(plain, params.P);
  std::memset(plain + 4, 0xFF, 4);
  plain[8] = params.encryptMetadata ? 'T' : 'F';
  std::memcpy(plain + 9, "adb", 3);
  std::memcpy(plain + 12, md5.Get() + 12, 4);

  AAE aes;
  aes.SetKey(params.fileKey, 256);
  aes.Encrypt(plain, params.Perms, 1);
  Wipe(plain, sizeof plain);
}

std::uint32_t PDF_CheckPassword_V5(PDF_CheckPasswordV5& params) { return CheckPassword(params, PasswordHash); }

std::uint32_t PDF_CheckPassword_V6(PDF_CheckPasswordV5& params) {
  return CheckPassword(params, pdfcodecs::security::Revision6Hash);
}
