/*
 * SHA-512 and SHA-384 share Sha512Engine, and each variant's Init passes its own initial state to
 * Start. Update buffers input in 128-byte blocks and hands whole ones to Compress. FinishTo pads,
 * appends a 128-bit bit length, compresses and copies the first size bytes of the 64-byte
 * big-endian state, so a variant can take a truncated digest. Compress runs 80 rounds per block,
 * with the same renaming rotation and 16-word schedule window as SHA-256 but with 64-bit words and
 * its own rotation counts. The destructor wipes the object.
 */
#include "security/sha512.h"

#include <cstring>

#include "security/block_feeder.h"
#include "security/byte_order.h"
#include "security/wipe.h"

namespace pdfcodecs::security {
namespace {

// FIPS 180-4, 4.2.3: the first 64 bits of the fractional parts of the cube
// roots of the first 80 primes.
constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
    0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
    0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
    0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
    0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
    0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
    0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
    0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
    0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
    0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
    0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
    0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
    0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The & 63 keeps the left shift below 64 when n is 0, since shifting by 64 would be undefined. In
// that case x | x simply gives x.
constexpr std::uint64_t Rotr64(std::uint64_t x, int n) { return (x >> n) | (x << ((64 - n) & 63)); }

std::uint64_t LoadBigEndian64(const unsigned char* p) {
  // Two big-endian 32-bit loads, the first becoming the high word.
  return (std::uint64_t{LoadBigEndian32(p)} << 32) | LoadBigEndian32(p + 4);
}

// One round of FIPS 180-4, 6.4.2 step 3; the eight working variables rotate
// by renaming, as in SHA-256.
[[gnu::always_inline]] inline void Round(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& d,
                                         std::uint64_t e, std::uint64_t f, std::uint64_t g, std::uint64_t& h,
                                         std::uint64_t k_plus_w) {
  // These are the same choice and majority forms as SHA-256, with rotations 14, 18 and 41 on e and
  // 28, 34 and 39 on a.
  const std::uint64_t t1 = h + (Rotr64(e, 14) ^ Rotr64(e, 18) ^ Rotr64(e, 41)) + (g ^ (e & (f ^ g))) + k_plus_w;
  const std::uint64_t t2 = (Rotr64(a, 28) ^ Rotr64(a, 34) ^ Rotr64(a, 39)) + ((a & b) ^ (c & (a ^ b)));
  // d becomes the next e and h the next a, so the caller shifts the arguments one place on each
  // call.
  d += t1;
  h = t1 + t2;
}

// Message schedule word t >= 16, in a rolling window of 16 words.
[[gnu::always_inline]] inline std::uint64_t Expand(std::uint64_t (&w)[16], int t) {
  // w[t & 15] holds w[t−16], and the offsets 1, 14 and 9 read w[t−15], w[t−2] and w[t−7] before
  // that slot is overwritten with w[t].
  const std::uint64_t w15 = w[(t + 1) & 15], w2 = w[(t + 14) & 15];
  const std::uint64_t s0 = Rotr64(w15, 1) ^ Rotr64(w15, 8) ^ (w15 >> 7);
  const std::uint64_t s1 = Rotr64(w2, 19) ^ Rotr64(w2, 61) ^ (w2 >> 6);
  return w[t & 15] += s0 + w[(t + 9) & 15] + s1;
}

}  // namespace

Sha512Engine::~Sha512Engine() { Wipe(this, sizeof *this); }

void Sha512Engine::Start(const std::uint64_t (&initial)[8]) {
  // Start also resets the count, so Init can restart a finished or half-fed hash.
  std::memcpy(state_, initial, sizeof state_);
  byte_count_ = 0;
}

void SHA512::Init() {
  // FIPS 180-4, 5.3.5.
  static constexpr std::uint64_t kInitial[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                                0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                                0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  Start(kInitial);
}

void SHA384::Init() {
  // FIPS 180-4, 5.3.4.
  static constexpr std::uint64_t kInitial[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                                0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                                0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  Start(kInitial);
}

void Sha512Engine::Update(const void* data, unsigned int len) {
  // Bytes waiting in buffer_, read before this call's length is added.
  const std::size_t used = static_cast<std::size_t>(byte_count_ & 127);
  byte_count_ += len;
  FeedBlocks(buffer_, used, static_cast<const unsigned char*>(data), len,
             [this](const unsigned char* blocks, std::size_t count) { Compress(blocks, count); });
}

void Sha512Engine::FinishTo(unsigned char* digest, unsigned int size) {
  std::size_t used = static_cast<std::size_t>(byte_count_ & 127);
  buffer_[used++] = 0x80;
  // The length field takes 16 bytes, so after 0x80 used may be at most 112. For example, 111 bytes
  // waiting fit in one block, but 112 need a zero-filled extra block before the length.
  if (used > 112) {
    std::memset(buffer_ + used, 0, 128 - used);
    Compress(buffer_, 1);
    used = 0;
  }
  // The 128-bit bit length; its top word holds what a 64-bit byte count
  // shifts out.
  std::memset(buffer_ + used, 0, 112 - used);
  // For example, a count of 2^61 bytes stores 1 here and 0 in the low word.
  StoreBigEndian64(buffer_ + 112, byte_count_ >> 61);
  StoreBigEndian64(buffer_ + 120, byte_count_ << 3);
  Compress(buffer_, 1);
  unsigned char full[64];
  for (int k = 0; k < 8; ++k) StoreBigEndian64(full + 8 * k, state_[k]);
  // Copies the leading size bytes, so size must not exceed 64, the length of full.
  std::memcpy(digest, full, size);
  Wipe(full, sizeof full);
}

void Sha512Engine::Compress(const unsigned char* blocks, std::size_t count) {
  // One pass per 128-byte block, with the state carrying over from block to block.
  for (; count > 0; --count, blocks += 128) {
    std::uint64_t w[16];
    for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian64(blocks + 8 * t);
    std::uint64_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint64_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    const std::uint64_t* k = kRoundConstants;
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
    // 64 expanded rounds, run as eight passes of 8.
    for (int t = 16; t < 80; t += 8) {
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
}

}  // namespace pdfcodecs::security
