/*
 * Reads and writes bits most significant first through a cursor over a caller-owned byte buffer.
 * The cursor is `byte_pos_` plus `bit_pos_`; `bit_pos_` may exceed 7 until `AlignBitsMin` folds
 * whole bytes into `byte_pos_`, which the readers and writers do first. `BitsLeft` clamps reads,
 * skips and writes so they stop at `size_` bytes, and `PeakBits` reads through a copy so the
 * cursor stays put. Writers OR into a partly used byte and, except `WriteOneBit`, store fresh
 * bytes whole. `ReverseBuffer` mirrors each byte's bit order through a table built at compile
 * time.
 */
#include "pdfcodecs/fax/bit_stream.h"

#include <array>
#include <algorithm>
#include <cstring>

namespace {

// Entry i is i with its bit order mirrored. For example, 0x01 becomes 0x80 and 0x03 becomes 0xC0.
constexpr std::array<unsigned char, 256> MakeReversedBytes() {
  std::array<unsigned char, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b)
      if (i & (1u << b)) r |= 0x80u >> b;
    table[i] = static_cast<unsigned char>(r);
  }
  return table;
}
constexpr std::array<unsigned char, 256> kReversedBytes = MakeReversedBytes();

}  // namespace

// Only the pointer is kept; the caller keeps the buffer alive while the stream uses it.
void QKBitStream::SetBuffer(unsigned char* buffer, std::uint32_t size) {
  buffer_ = buffer;
  size_ = size;
  bit_pos_ = 0;
  byte_pos_ = 0;
}

// For example, byte 2 with bit 11 becomes byte 3 with bit 3.
void QKBitStream::AlignBitsMin() {
  byte_pos_ += bit_pos_ / 8;
  bit_pos_ %= 8;
}

void QKBitStream::AlignBitsMax() {
  AlignBitsMin();
  if (bit_pos_ != 0) {
    ++byte_pos_;
    bit_pos_ = 0;
  }
}

int QKBitStream::operator-(QKBitStream& other) {
  return static_cast<int>(static_cast<std::int64_t>(BitPosFromBegin()) - other.BitPosFromBegin());
}

// Gives 0 when the cursor is at or past the end. The count is capped at the largest 32-bit value,
// because buffers of 512 MiB or more hold more bits than that.
std::uint32_t QKBitStream::BitsLeft() const {
  const std::uint64_t used = static_cast<std::uint64_t>(byte_pos_) * 8 + bit_pos_;
  const std::uint64_t total = static_cast<std::uint64_t>(size_) * 8;
  if (used >= total) return 0;
  const std::uint64_t left = total - used;
  return left > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(left);
}

// Origin 0 is the start, 1 the cursor and 2 the end. For example, origin 1 at byte 2, bit 5, with
// byteOffset 1 and bitOffset 4 gives 16+5+8+4 = 33, which is byte 4, bit 1. A target before the
// start or at or past the last byte leaves the cursor unchanged and returns all ones.
std::uint32_t QKBitStream::Seek(std::uint32_t origin, std::int32_t bitOffset, std::int32_t byteOffset) {
  std::int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<std::int64_t>(byte_pos_) * 8 + bit_pos_; break;
    case 2: base = static_cast<std::int64_t>(size_) * 8; break;
    default: return 0xFFFFFFFFu;
  }
  const std::int64_t target = base + static_cast<std::int64_t>(byteOffset) * 8 + bitOffset;
  if (target < 0 || target / 8 >= size_) return 0xFFFFFFFFu;
  byte_pos_ = static_cast<std::uint32_t>(target / 8);
  bit_pos_ = static_cast<std::uint32_t>(target % 8);
  return 0;
}

std::uint32_t QKBitStream::PeakBits(std::uint32_t& value, std::uint32_t count) {
  QKBitStream probe = *this;
  return probe.ReadBits(value, count);
}

// Returns the bits actually read, at most 32 and at most what is left. The first bit read lands
// highest in the right-aligned value. When nothing can be read, value is left untouched. For
// example, 12 bits from bit 5 take 3 bits, then 8, then 1.
std::uint32_t QKBitStream::ReadBits(std::uint32_t& value, std::uint32_t count) {
  if (count > 32) count = 32;
  const std::uint32_t left = BitsLeft();
  if (count > left) count = left;
  if (count == 0) return 0;
  AlignBitsMin();
  std::uint64_t v = 0;
  for (std::uint32_t n = count; n > 0;) {
    const std::uint32_t avail = 8 - bit_pos_;
    const std::uint32_t take = n < avail ? n : avail;
    const std::uint32_t bits = (buffer_[byte_pos_] >> (avail - take)) & ((1u << take) - 1);
    v = (v << take) | bits;
    n -= take;
    bit_pos_ += take;
    if (bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
  }
  value = static_cast<std::uint32_t>(v);
  return count;
}

// Returns the bits skipped, which is fewer than count near the end.
std::uint32_t QKBitStream::SkipBits(std::uint32_t count) {
  const std::uint32_t left = BitsLeft();
  if (count > left) count = left;
  AlignBitsMin();
  const std::uint64_t target = static_cast<std::uint64_t>(byte_pos_) * 8 + bit_pos_ + count;
  byte_pos_ = static_cast<std::uint32_t>(target / 8);
  bit_pos_ = static_cast<std::uint32_t>(target % 8);
  return count;
}

// Counts leading bits equal to `bit`, up to `maxCount` and the end, and leaves the cursor on the
// first differing bit.
std::uint32_t QKBitStream::SkipSpecBits(int bit, std::uint32_t maxCount) {
  AlignBitsMin();
  const std::uint32_t want = bit ? 1u : 0u;
  const unsigned char whole = bit ? 0xFF : 0x00;
  const std::uint32_t left = BitsLeft();
  const std::uint32_t limit = maxCount < left ? maxCount : left;
  std::uint32_t skipped = 0;
  // Bit by bit to the byte boundary, whole bytes, then bit by bit again.
  while (skipped < limit && bit_pos_ != 0) {
    if (((buffer_[byte_pos_] >> (7 - bit_pos_)) & 1u) != want) return skipped;
    ++skipped;
    if (++bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
  }
  // Whole bytes are skipped only while at least 8 bits remain within the limit.
  while (limit - skipped >= 8 && buffer_[byte_pos_] == whole) {
    ++byte_pos_;
    skipped += 8;
  }
  while (skipped < limit) {
    if (((buffer_[byte_pos_] >> (7 - bit_pos_)) & 1u) != want) return skipped;
    ++skipped;
    if (++bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
  }
  return skipped;
}

// Only sets bits: writing 0 leaves the buffer's bit as it is. Returns 0 at the end of the buffer.
std::uint32_t QKBitStream::WriteOneBit(std::uint32_t bit) {
  AlignBitsMin();
  if (byte_pos_ >= size_) return 0;
  if (bit) buffer_[byte_pos_] |= static_cast<unsigned char>(0x80u >> bit_pos_);
  if (++bit_pos_ == 8) {
    bit_pos_ = 0;
    ++byte_pos_;
  }
  return 1;
}

// Returns the bits written. Near the end this is fewer than count, and the field's top bits are
// the ones written.
std::uint32_t QKBitStream::WriteBits(std::uint32_t value, std::uint32_t count) {
  const std::uint32_t left = BitsLeft();
  const std::uint32_t n = count < left ? count : left;
  AlignBitsMin();
  // Bits are taken from the top of the count-bit field; those above bit 31
  // are the leading zeros of an over-long field.
  std::uint32_t remaining = count;
  for (std::uint32_t done = 0; done < n;) {
    const std::uint32_t avail = 8 - bit_pos_;
    const std::uint32_t take = (n - done) < avail ? (n - done) : avail;
    const std::uint32_t shift = remaining - take;  // of the chunk's lowest bit in the field
    const std::uint32_t chunk =
        shift >= 32 ? 0u : static_cast<std::uint32_t>((std::uint64_t{value} >> shift) & ((1u << take) - 1));
    const unsigned char shifted = static_cast<unsigned char>(chunk << (avail - take));
    if (bit_pos_ == 0) buffer_[byte_pos_] = shifted;  // a fresh byte is stored whole
    else buffer_[byte_pos_] |= shifted;
    remaining -= take;
    done += take;
    bit_pos_ += take;
    if (bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
  }
  return n;
}

// A run of one bit value: the partly used byte is ORed, whole bytes are
// filled, a last partial byte is stored with its unused bits 0 (what
// WriteBits would do, a byte at a time).
std::uint32_t QKBitStream::WriteMultiBits(std::uint32_t bit, std::uint32_t count) {
  // A count with its top bit set writes nothing and returns 0.
  if (count & 0x80000000u) return 0;
  const std::uint32_t left = BitsLeft();
  const std::uint32_t n = count < left ? count : left;
  AlignBitsMin();
  const unsigned fill = bit ? 0xFFu : 0x00u;
  std::uint32_t done = 0;
  if (bit_pos_ != 0 && n > 0) {
    const std::uint32_t room = 8 - bit_pos_;
    const std::uint32_t take = n < room ? n : room;
    // For example, `bit_pos_` 5 and n 2 with ones gives (0xFF>>6)<<1 = 0x06, which sets bits 5 and
    // 6.
    buffer_[byte_pos_] |= static_cast<unsigned char>(((fill >> (8 - take)) << (room - take)) & 0xFFu);
    done = take;
    bit_pos_ += take;
    if (bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
  }
  const std::uint32_t whole = (n - done) / 8;
  if (whole) {
    std::memset(buffer_ + byte_pos_, static_cast<int>(fill), whole);
    byte_pos_ += whole;
    done += whole * 8;
  }
  if (done < n) {
    const std::uint32_t tail = n - done;
    // For example, a tail of 3 ones stores 0xE0.
    buffer_[byte_pos_] = static_cast<unsigned char>((fill << (8 - tail)) & 0xFFu);
    bit_pos_ = tail;
    done = n;
  }
  return done;
}

// Writes alternating runs given by their end positions, each clipped to limit; a run not past the
// previous end has length 0 but still flips the bit. For example, ends {3,5,8} with first_bit 0
// from a byte boundary store 0x18.
bool QKBitStream::WriteAlternatingRuns(const std::uint32_t* ends, std::uint32_t count, std::uint32_t limit,
                                       std::uint32_t first_bit) {
  AlignBitsMin();
  std::uint64_t total = 0;
  for (std::uint32_t i = 0, start = 0; i < count; ++i) {
    const std::uint32_t end = std::min(ends[i], limit);
    if (end > start) total += end - start;
    start = end;
  }
  // Checked before any byte is written, so a false return leaves buffer and cursor untouched and
  // the loop cannot run past the end.
  if (total > BitsLeft()) return false;

  // The partly used byte keeps what it holds (WriteMultiBits ORs into it);
  // every later byte starts from 0.
  unsigned char* byte = buffer_ + byte_pos_;
  std::uint32_t used = bit_pos_;
  std::uint32_t partial = used ? *byte : 0u;
  std::uint32_t bit = first_bit ? 1u : 0u;
  for (std::uint32_t i = 0, start = 0; i < count; ++i, bit ^= 1u) {
    const std::uint32_t end = std::min(ends[i], limit);
    std::uint32_t length = end > start ? end - start : 0;
    start = end;
    if (used + length < 8) {
      if (bit) partial |= ((1u << length) - 1) << (8 - used - length);
      used += length;
      continue;
    }
    // Complete the partial byte, then whole bytes, then start a new one.
    if (bit) partial |= (1u << (8 - used)) - 1;
    *byte++ = static_cast<unsigned char>(partial);
    length -= 8 - used;
    const unsigned char fill = bit ? 0xFF : 0x00;
    // Runs of 64 bits or more use memset; shorter ones loop over at most 7 bytes.
    if (length >= 64) {
      std::memset(byte, fill, length / 8);
      byte += length / 8;
    } else {
      for (std::uint32_t n = length / 8; n > 0; --n) *byte++ = fill;
    }
    used = length % 8;
    // The new partial byte holds the run's leftover bits.
    partial = bit ? (0xFFu << (8 - used)) & 0xFFu : 0u;
  }
  // A trailing partial byte is stored, and the cursor points into it.
  if (used) *byte = static_cast<unsigned char>(partial);
  byte_pos_ = static_cast<std::uint32_t>(byte - buffer_);
  bit_pos_ = used;
  return true;
}

// dst may equal src, since each byte is read before it is written.
void ReverseBuffer(unsigned char* dst, unsigned char* src, std::uint32_t len) {
  for (std::uint32_t i = 0; i < len; ++i) dst[i] = kReversedBytes[src[i]];
}

void ReverseBuffer(unsigned char* buffer, std::uint32_t len) { ReverseBuffer(buffer, buffer, len); }
