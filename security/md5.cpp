/*
 * Computes MD5 digests incrementally. Init loads the four chaining words and zeroes the bit count.
 * Update adds to the count and hands the input to FeedBlocks, which compresses whole 64-byte
 * blocks through Transform and keeps the remainder in buffer_. Get finishes a copy of the hash: it
 * saves the buffer, count and state, runs Finalize (which feeds padding and length through
 * Update), then restores them, so hashing can continue and Get can be called again. The destructor
 * wipes the object.
 */
#include "pdfcodecs/security/md5.h"

#include <cstring>

#include "security/block_feeder.h"
#include "security/byte_order.h"
#include "security/wipe.h"

namespace {

// First byte of the padding: a single 1 bit, then zeros (RFC 1321, 3.1).
constexpr unsigned char kPadding[64] = {0x80};

}  // namespace

AAD::AAD() { Init(); }

// Wipes the whole object: chaining state, pending bytes and last digest alike.
AAD::~AAD() { pdfcodecs::security::Wipe(this, sizeof *this); }

// Only the count and state are reset. Stale bytes in buffer_ do no harm, because the pending count
// is derived from bit_count_, which is now 0.
void AAD::Init() {
  bit_count_ = 0;
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
}

void AAD::Update(const void* data, unsigned int len) {
  // Pending bytes come from the bit count: after 70 bytes, bit_count_ is 560, 560 >> 3 = 70, and
  // 70 & 63 = 6.
  const std::size_t used = static_cast<std::size_t>((bit_count_ >> 3) & 63);
  // len is widened before the shift, so any unsigned int length counts correctly; the count wraps
  // modulo 2^64, as MD5 specifies.
  bit_count_ += std::uint64_t{len} << 3;
  pdfcodecs::security::FeedBlocks(buffer_, used, static_cast<const unsigned char*>(data), len,
                       [this](const unsigned char* blocks, std::size_t count) {
                         for (std::size_t k = 0; k < count; ++k) Transform(blocks + 64 * k);
                       });
}

const unsigned char* AAD::Get() {
  unsigned char saved_buffer[64];
  std::memcpy(saved_buffer, buffer_, sizeof buffer_);
  const std::uint64_t saved_count = bit_count_;
  std::uint32_t saved_state[4];
  std::memcpy(saved_state, state_, sizeof state_);

  // Finalize pads through Update, which moves bit_count_, buffer_ and state_; the restores below
  // undo that.
  Finalize();

  std::memcpy(buffer_, saved_buffer, sizeof buffer_);
  bit_count_ = saved_count;
  std::memcpy(state_, saved_state, sizeof state_);
  // digest_ lives in the object and is overwritten by the next Get.
  return digest_;
}

void AAD::Finalize() {
  unsigned char length[8];
  // The length is captured before the padding Updates advance bit_count_.
  pdfcodecs::security::StoreLittleEndian64(length, bit_count_);
  const unsigned int used = static_cast<unsigned int>((bit_count_ >> 3) & 63);
  // Pads to 56 mod 64 so the 8-byte length ends a block. With 20 bytes pending this adds 36; with
  // 60 pending it adds 60, making 120 + 8 = 128 bytes, two blocks. The most ever added is 64 bytes
  // (with 56 pending), which stays within kPadding.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(length, 8);
  for (int k = 0; k < 4; ++k) pdfcodecs::security::StoreLittleEndian32(digest_ + 4 * k, state_[k]);
}

std::uint32_t AAD::RotateLeft(std::uint32_t x, int n) { return pdfcodecs::security::Rotl32(x, n); }

// The four auxiliary functions of RFC 1321, 3.4.
inline void AAD::_FF_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                      std::uint32_t t) {
  // F takes c where b has a 1 bit and d elsewhere; each step then adds, rotates by s and adds b,
  // all modulo 2^32.
  a = b + RotateLeft(a + ((b & c) | (~b & d)) + x + t, s);
}
inline void AAD::_GG_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                      std::uint32_t t) {
  a = b + RotateLeft(a + ((b & d) | (c & ~d)) + x + t, s);
}
inline void AAD::_HH_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                      std::uint32_t t) {
  a = b + RotateLeft(a + (b ^ c ^ d) + x + t, s);
}
inline void AAD::_II_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                      std::uint32_t t) {
  a = b + RotateLeft(a + (c ^ (b | ~d)) + x + t, s);
}

// The 64 steps of RFC 1321, 3.4, with the constants T[1..64] of its table.
void AAD::Transform(const unsigned char* block) {
  std::uint32_t x[16];
  for (int k = 0; k < 16; ++k) x[k] = pdfcodecs::security::LoadLittleEndian32(block + 4 * k);
  // The argument order rotates from call to call, so the four words change roles without being
  // moved.
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  _FF_(a, b, c, d, x[0], 7, 0xd76aa478);
  _FF_(d, a, b, c, x[1], 12, 0xe8c7b756);
  _FF_(c, d, a, b, x[2], 17, 0x242070db);
  _FF_(b, c, d, a, x[3], 22, 0xc1bdceee);
  _FF_(a, b, c, d, x[4], 7, 0xf57c0faf);
  _FF_(d, a, b, c, x[5], 12, 0x4787c62a);
  _FF_(c, d, a, b, x[6], 17, 0xa8304613);
  _FF_(b, c, d, a, x[7], 22, 0xfd469501);
  _FF_(a, b, c, d, x[8], 7, 0x698098d8);
  _FF_(d, a, b, c, x[9], 12, 0x8b44f7af);
  _FF_(c, d, a, b, x[10], 17, 0xffff5bb1);
  _FF_(b, c, d, a, x[11], 22, 0x895cd7be);
  _FF_(a, b, c, d, x[12], 7, 0x6b901122);
  _FF_(d, a, b, c, x[13], 12, 0xfd987193);
  _FF_(c, d, a, b, x[14], 17, 0xa679438e);
  _FF_(b, c, d, a, x[15], 22, 0x49b40821);

  _GG_(a, b, c, d, x[1], 5, 0xf61e2562);
  _GG_(d, a, b, c, x[6], 9, 0xc040b340);
  _GG_(c, d, a, b, x[11], 14, 0x265e5a51);
  _GG_(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  _GG_(a, b, c, d, x[5], 5, 0xd62f105d);
  _GG_(d, a, b, c, x[10], 9, 0x02441453);
  _GG_(c, d, a, b, x[15], 14, 0xd8a1e681);
  _GG_(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  _GG_(a, b, c, d, x[9], 5, 0x21e1cde6);
  _GG_(d, a, b, c, x[14], 9, 0xc33707d6);
  _GG_(c, d, a, b, x[3], 14, 0xf4d50d87);
  _GG_(b, c, d, a, x[8], 20, 0x455a14ed);
  _GG_(a, b, c, d, x[13], 5, 0xa9e3e905);
  _GG_(d, a, b, c, x[2], 9, 0xfcefa3f8);
  _GG_(c, d, a, b, x[7], 14, 0x676f02d9);
  _GG_(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  _HH_(a, b, c, d, x[5], 4, 0xfffa3942);
  _HH_(d, a, b, c, x[8], 11, 0x8771f681);
  _HH_(c, d, a, b, x[11], 16, 0x6d9d6122);
  _HH_(b, c, d, a, x[14], 23, 0xfde5380c);
  _HH_(a, b, c, d, x[1], 4, 0xa4beea44);
  _HH_(d, a, b, c, x[4], 11, 0x4bdecfa9);
  _HH_(c, d, a, b, x[7], 16, 0xf6bb4b60);
  _HH_(b, c, d, a, x[10], 23, 0xbebfbc70);
  _HH_(a, b, c, d, x[13], 4, 0x289b7ec6);
  _HH_(d, a, b, c, x[0], 11, 0xeaa127fa);
  _HH_(c, d, a, b, x[3], 16, 0xd4ef3085);
  _HH_(b, c, d, a, x[6], 23, 0x04881d05);
  _HH_(a, b, c, d, x[9], 4, 0xd9d4d039);
  _HH_(d, a, b, c, x[12], 11, 0xe6db99e5);
  _HH_(c, d, a, b, x[15], 16, 0x1fa27cf8);
  _HH_(b, c, d, a, x[2], 23, 0xc4ac5665);

  _II_(a, b, c, d, x[0], 6, 0xf4292244);
  _II_(d, a, b, c, x[7], 10, 0x432aff97);
  _II_(c, d, a, b, x[14], 15, 0xab9423a7);
  _II_(b, c, d, a, x[5], 21, 0xfc93a039);
  _II_(a, b, c, d, x[12], 6, 0x655b59c3);
  _II_(d, a, b, c, x[3], 10, 0x8f0ccc92);
  _II_(c, d, a, b, x[10], 15, 0xffeff47d);
  _II_(b, c, d, a, x[1], 21, 0x85845dd1);
  _II_(a, b, c, d, x[8], 6, 0x6fa87e4f);
  _II_(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  _II_(c, d, a, b, x[6], 15, 0xa3014314);
  _II_(b, c, d, a, x[13], 21, 0x4e0811a1);
  _II_(a, b, c, d, x[4], 6, 0xf7537e82);
  _II_(d, a, b, c, x[11], 10, 0xbd3af235);
  _II_(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  _II_(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding this block's result into the chaining state, modulo 2^32, completes the compression.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}
