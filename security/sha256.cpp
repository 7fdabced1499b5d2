/*
 * SHA-256 over a 64-byte buffer. Update counts bytes and hands whole blocks to Compress, which
 * uses the SHA extensions when the CPU has them and Transform per block otherwise. Finish pads
 * inside the buffer itself, appends the bit length and writes eight big-endian words. Transform
 * keeps the message schedule in 16 words and rotates the eight working variables by argument order
 * rather than by copies.
 */
#include "security/sha256.h"

#include <cstring>

#include "security/block_feeder.h"
#include "security/byte_order.h"
#include "security/cpu_dispatch.h"
#include "security/sha_ni.h"
#include "security/wipe.h"

namespace pdfcodecs::security {
namespace {

// FIPS 180-4, 4.2.2: the first 32 bits of the fractional parts of the cube
// roots of the first 64 primes.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

SHA256::~SHA256() { Wipe(this, sizeof *this); }

void SHA256::Init() {
  // FIPS 180-4, 5.3.3.
  static constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state_, kInitial, sizeof state_);
  byte_count_ = 0;
}

void SHA256::Update(const void* data, unsigned int len) {
  // This is the fill of buffer_ before this call, read before byte_count_ grows.
  const std::size_t used = static_cast<std::size_t>(byte_count_ & 63);
  byte_count_ += len;
  FeedBlocks(buffer_, used, static_cast<const unsigned char*>(data), len,
             [this](const unsigned char* blocks, std::size_t count) { Compress(blocks, count); });
}

void SHA256::Finish(unsigned char* digest) {
  std::size_t used = static_cast<std::size_t>(byte_count_ & 63);
  buffer_[used++] = 0x80;
  // After 0x80 the block must still hold 8 length bytes. With 55 bytes waiting, used becomes 56
  // and one block suffices. With 56 waiting, used is 57, so this block is zero-filled and
  // compressed and the length goes into a fresh block.
  if (used > 56) {
    std::memset(buffer_ + used, 0, 64 - used);
    Compress(buffer_, 1);
    used = 0;
  }
  std::memset(buffer_ + used, 0, 56 - used);
  // The bit length, mod 2^64.
  StoreBigEndian64(buffer_ + 56, byte_count_ << 3);
  Compress(buffer_, 1);
  for (int k = 0; k < 8; ++k) StoreBigEndian32(digest + 4 * k, state_[k]);
}

namespace {

// One round of FIPS 180-4, 6.2.2 step 3, written so that the eight working
// variables rotate by renaming instead of moving: the caller passes them
// shifted by one position each round.
[[gnu::always_inline]] inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                                         std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                                         std::uint32_t k_plus_w) {
  // g ^ (e & (f ^ g)) picks f's bit where e has a 1 and g's bit where e has a 0.
  const std::uint32_t t1 = h + (Rotr32(e, 6) ^ Rotr32(e, 11) ^ Rotr32(e, 25)) + (g ^ (e & (f ^ g))) + k_plus_w;
  // (a & b) ^ (c & (a ^ b)) is the majority: where a and b agree it gives their bit, and elsewhere
  // it gives c's.
  const std::uint32_t t2 = (Rotr32(a, 2) ^ Rotr32(a, 13) ^ Rotr32(a, 22)) + ((a & b) ^ (c & (a ^ b)));
  // d becomes the next e and h the next a. The next call passes h in a's place, so after 8 calls
  // every name is back where it started, which is why the loops step by 8.
  d += t1;
  h = t1 + t2;
}

// Message schedule word t >= 16, in a rolling window of 16 words.
[[gnu::always_inline]] inline std::uint32_t Expand(std::uint32_t (&w)[16], int t) {
  // With w[t & 15] holding w[t−16], the offsets 1, 14 and 9 read w[t−15], w[t−2] and w[t−7]. For
  // example, t = 16 reads w[1], w[14] and w[9] and overwrites w[0].
  const std::uint32_t w15 = w[(t + 1) & 15], w2 = w[(t + 14) & 15];
  const std::uint32_t s0 = Rotr32(w15, 7) ^ Rotr32(w15, 18) ^ (w15 >> 3);
  const std::uint32_t s1 = Rotr32(w2, 17) ^ Rotr32(w2, 19) ^ (w2 >> 10);
  return w[t & 15] += s0 + w[(t + 9) & 15] + s1;
}

}  // namespace

void SHA256::Compress(const unsigned char* blocks, std::size_t count) {
  if (UseShaNi()) return shani::Sha256Compress(state_, blocks, count);
  for (std::size_t k = 0; k < count; ++k) Transform(blocks + 64 * k);
}

void SHA256::Transform(const unsigned char* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian32(block + 4 * t);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  const std::uint32_t* k = kRoundConstants;
  // The first 16 rounds use the loaded words as they are.
  for (int t = 0; t < 16; t += 8) {
    Round(a, b, c, d, e, f, g, h, k[t] + w[t]);
    Round(h, a, b, c, d, e, f, g, k[t + 1] + w[t + 1]);
    Round(g, h, a, b, c, d, e, f, k[t + 2] + w[t + 2]);
    Round(f, g, h, a, b, c, d, e, k[t + 3] + w[t + 3]);
    Round(e, f, g, h, a, b, c, d, k[t + 4] + w[t + 4]);
    Round(d, e, f, g, h, a, b, c, k[t + 5] + w[t + 5]);
    Round(c, d, e, f, g, h, a, b, k[t + 6] + w[t + 6]);
    Round(b, c, d, e, f, g, h, a, k[t + 7] + w[t + 7]);
  }
#pragma GCC unroll 6
  // The remaining 48 rounds run as six passes of 8, each expanding its schedule word just before
  // use.
  for (int t = 16; t < 64; t += 8) {
    Round(a, b, c, d, e, f, g, h, k[t] + Expand(w, t));
    Round(h, a, b, c, d, e, f, g, k[t + 1] + Expand(w, t + 1));
    Round(g, h, a, b, c, d, e, f, k[t + 2] + Expand(w, t + 2));
    Round(f, g, h, a, b, c, d, e, k[t + 3] + Expand(w, t + 3));
    Round(e, f, g, h, a, b, c, d, k[t + 4] + Expand(w, t + 4));
    Round(d, e, f, g, h, a, b, c, k[t + 5] + Expand(w, t + 5));
    Round(c, d, e, f, g, h, a, b, k[t + 6] + Expand(w, t + 6));
    Round(b, c, d, e, f, g, h, a, k[t + 7] + Expand(w, t + 7));
  }
  // Adds this block's result into the running hash value.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

}  // namespace pdfcodecs::security
