/*
 * A first SHA-256 of the password, salt and optional U seeds k. Each round then fills data with
 * (password, k, U) repeated 64 times, encrypts it in place with a key and vector cut from k, and
 * rehashes the cipher text into k. Only the leading 32 bytes of the final k are returned, and both
 * k and data are wiped.
 */
#include "security/revision6_hash.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/security/aes.h"
#include "security/sha256.h"
#include "security/sha512.h"
#include "security/wipe.h"

namespace pdfcodecs::security {
namespace {

constexpr std::uint32_t kMaxPassword = 127;
constexpr std::size_t kUser = 48;
constexpr int kRepeats = 64;
constexpr int kMinRounds = 64;

template <class Hash>
unsigned int HashInto(const unsigned char* data, std::size_t len, unsigned char* out) {
  Hash hash;
  hash.Update(data, static_cast<unsigned int>(len));
  hash.Finish(out);
  return Hash::kDigestSize;
}

}  // namespace

void Revision6Hash(const char* password, std::uint32_t len, const unsigned char* salt, const unsigned char* u,
                   unsigned char (&out)[32]) {
  if (!password) len = 0;
  // Clamping to 127 keeps unit at most 127 + 64 + 48 bytes, the size data was laid out for.
  len = std::min(len, kMaxPassword);
  const std::size_t u_len = u ? kUser : 0;

  unsigned char k[64];  // the last hash: 32, 48 or 64 bytes
  unsigned int k_len;
  {
    SHA256 sha;
    sha.Update(password, len);
    sha.Update(salt, 8);
    if (u) sha.Update(u, kUser);
    sha.Finish(k);
    k_len = SHA256::kDigestSize;
  }

  // At most 64 × (127 + 64 + 48) bytes: kept on the stack, as every buffer
  // of the password functions is.
  unsigned char data[kRepeats * (kMaxPassword + 64 + kUser)];
  AAE aes;
  for (int round = 1;; ++round) {
    const std::size_t unit = len + k_len + u_len;
    std::memcpy(data, password, len);
    std::memcpy(data + len, k, k_len);
    if (u) std::memcpy(data + len + k_len, u, kUser);
    // Doubles the filled prefix until it holds 64 copies. For example, a 5-byte password with a
    // 32-byte k gives unit 37; it copies 37, 74, 148, 296, 592 and 1184 bytes to reach 2368.
    for (std::size_t have = unit; have < kRepeats * unit; have *= 2)
      std::memcpy(data + have, data, std::min(have, kRepeats * unit - have));
    const std::size_t size = kRepeats * unit;  // a multiple of 16, as 64 is

    // The key is the first 16 bytes of k and the vector the next 16, so a 48- or 64-byte k passes
    // its tail on only through data.
    aes.SetKey(k, 128);
    aes.Set_CBC_Vector(k + 16);
    aes.CBC_Encrypt(data, data, static_cast<unsigned int>(size / 16));

    // The first 16 cipher bytes as a big number mod 3: 256 is 1 mod 3, so
    // their sum serves.
    unsigned int sum = 0;
    for (int i = 0; i < 16; ++i) sum += data[i];
    switch (sum % 3) {
      case 0: k_len = HashInto<SHA256>(data, size, k); break;
      case 1: k_len = HashInto<SHA384>(data, size, k); break;
      default: k_len = HashInto<SHA512>(data, size, k); break;
    }
    // No round before 64 can stop. From then on the loop ends once the last cipher byte is at most
    // round − 32; at round 64 that means a byte of 32 or less.
    if (round >= kMinRounds && data[size - 1] <= round - 32) break;
  }
  // sizeof out is 32, so a 48- or 64-byte k is cut to its first 32 bytes.
  std::memcpy(out, k, sizeof out);
  Wipe(k, sizeof k);
  Wipe(data, sizeof data);
}

}  // namespace pdfcodecs::security
