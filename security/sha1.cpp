/*
 * SHA-1 with a 64-byte block buffer. Update adds to a 64-bit bit count held in two words and hands
 * whole blocks to the SHA extensions when the CPU has them, otherwise to Transform. Finish appends
 * padding and the count, writes five big-endian words and wipes the object, so Init must run
 * before reuse.
 */
#include "pdfcodecs/security/sha1.h"

#include "security/block_feeder.h"
#include "security/byte_order.h"
#include "security/cpu_dispatch.h"
#include "security/sha_ni.h"
#include "security/wipe.h"

namespace {

constexpr unsigned char kPadding[64] = {0x80};

}  // namespace

SHA1::SHA1() { Init(); }

SHA1::~SHA1() { pdfcodecs::security::Wipe(this, sizeof *this); }

void SHA1::Init() {
  // FIPS 180-4, 5.3.1.
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  state_[4] = 0xc3d2e1f0;
  bit_count_low_ = 0;
  bit_count_high_ = 0;
}

void SHA1::Update(const void* data, std::uint32_t len) {
  const std::size_t used = (bit_count_low_ >> 3) & 63;
  // len << 3 loses len's top three bits, so they go to the high word, and a wrap of the low sum
  // carries one more. For example, len 0x20000000 adds 0 low and 1 high.
  const std::uint32_t bits_low = len << 3;
  bit_count_high_ += len >> 29;
  bit_count_low_ += bits_low;
  if (bit_count_low_ < bits_low) ++bit_count_high_;
  pdfcodecs::security::FeedBlocks(buffer_, used, static_cast<const unsigned char*>(data), len,
                       [this](const unsigned char* blocks, std::size_t count) {
                         if (pdfcodecs::security::UseShaNi()) return pdfcodecs::security::shani::Sha1Compress(state_, blocks, count);
                         for (std::size_t k = 0; k < count; ++k) Transform(blocks + 64 * k);
                       });
}

void SHA1::Finish(unsigned char* const digest) {
  // The length is taken before padding, since the padding Updates below grow the count.
  unsigned char length[8];
  pdfcodecs::security::StoreBigEndian32(length, bit_count_high_);
  pdfcodecs::security::StoreBigEndian32(length + 4, bit_count_low_);
  const std::uint32_t used = (bit_count_low_ >> 3) & 63;
  // Padding stops at 56 mod 64, leaving room for 8 length bytes. With used at 60, 60 bytes bring
  // the total to 120; with used at 55, only 0x80 is added. The most ever needed is 64, the size of
  // kPadding.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, 8);
  for (int k = 0; k < 5; ++k) pdfcodecs::security::StoreBigEndian32(digest + 4 * k, state_[k]);
  pdfcodecs::security::Wipe(this, sizeof *this);
}

// FIPS 180-4, 6.1.2, with the 80-word schedule kept as a rolling window of 16.
void SHA1::Transform(const unsigned char* block) {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = pdfcodecs::security::LoadBigEndian32(block + 4 * t);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (int t = 0; t < 80; ++t) {
    if (t >= 16) {
      // With t & 15 as w[t−16], the offsets 13, 8 and 2 read w[t−3], w[t−8] and w[t−14].
      std::uint32_t x = w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15];
      w[t & 15] = pdfcodecs::security::Rotl32(x, 1);
    }
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (t < 60) {
      // Each bit takes the value held by at least two of b, c and d.
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    const std::uint32_t temp = pdfcodecs::security::Rotl32(a, 5) + f + e + k + w[t & 15];
    e = d;
    d = c;
    c = pdfcodecs::security::Rotl32(b, 30);
    b = a;
    a = temp;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}
