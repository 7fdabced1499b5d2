// QKBitStream: reads and writes a caller's byte buffer bit by bit, the most
// significant bit of each byte first. It never owns the buffer. Every read,
// skip and write is cut at the end of the buffer and returns the count it
// managed; the CCITT codec stops and resumes on those short counts.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

class PDFCODECS_API QKBitStream : public MKAllocated {
 public:
  QKBitStream() = default;
  QKBitStream(const QKBitStream&) = default;
  QKBitStream& operator=(const QKBitStream&) = default;  // shares the buffer

  void SetBuffer(unsigned char* buffer, std::uint32_t size);
  int IsEmpty() const { return byte_pos_ + bit_pos_ / 8 >= size_; }
  void AlignBitsMin();
  void AlignBitsMax();
  std::uint32_t BitPos() const { return bit_pos_; }
  std::uint32_t BytePos() const { return byte_pos_; }
  std::uint32_t BitPosFromBegin() const { return byte_pos_ * 8 + bit_pos_; }
  std::uint32_t Size() const { return size_; }
  // (this position - other position) in bits, each from its own buffer start.
  int operator-(QKBitStream& other);

  // origin 0 = buffer start, 1 = current position, 2 = end. Returns 0, or
  // 0xFFFFFFFF without moving when the target byte is outside the buffer.
  std::uint32_t Seek(std::uint32_t origin, std::int32_t bitOffset, std::int32_t byteOffset);

  // 0xFFFFFFFF when exhausted. Inline: the CCITT decoder's code trees read
  // one bit at a time.
  std::uint32_t ReadOneBit() {
    const std::uint32_t bit = PeakOneBit();
    if (bit != 0xFFFFFFFFu && ++bit_pos_ == 8) {
      bit_pos_ = 0;
      ++byte_pos_;
    }
    return bit;
  }
  std::uint32_t PeakOneBit() {
    if (bit_pos_ >= 8) AlignBitsMin();
    if (byte_pos_ >= size_) return 0xFFFFFFFFu;
    return (buffer_[byte_pos_] >> (7 - bit_pos_)) & 1u;
  }
  // The next 16 bits, first bit highest, when the buffer still holds the
  // three bytes they may touch; false (nothing read) near its end.
  bool PeekSixteen(std::uint32_t& value) const {
    const std::uint32_t byte = byte_pos_ + bit_pos_ / 8;
    if (size_ < 3 || byte > size_ - 3) return false;
    const std::uint32_t window = static_cast<std::uint32_t>(buffer_[byte]) << 16 |
                                 static_cast<std::uint32_t>(buffer_[byte + 1]) << 8 | buffer_[byte + 2];
    value = (window >> (8 - bit_pos_ % 8)) & 0xFFFF;
    return true;
  }
  // Moves on by count bits that are known to be there (after PeekSixteen).
  void Advance(std::uint32_t count) {
    const std::uint32_t position = bit_pos_ + count;
    byte_pos_ += position / 8;
    bit_pos_ = position % 8;
  }
  std::uint32_t ReadBits(std::uint32_t& value, std::uint32_t count);
  std::uint32_t PeakBits(std::uint32_t& value, std::uint32_t count);
  std::uint32_t SkipBits(std::uint32_t count);
  // Skips consecutive bits equal to bit (nonzero = 1), at most maxCount.
  std::uint32_t SkipSpecBits(int bit, std::uint32_t maxCount);

  std::uint32_t WriteOneBit(std::uint32_t bit);  // ORs only: 1, or 0 when full
  // The low count bits of value, most significant first; beyond 32, zero
  // bits go ahead of the value. A cut write keeps the leading bits.
  std::uint32_t WriteBits(std::uint32_t value, std::uint32_t count);
  std::uint32_t WriteMultiBits(std::uint32_t bit, std::uint32_t count);
  // Runs of alternating bits, the first of value first_bit, run i ending at
  // min(ends[i], limit) and starting where run i - 1 ended (an end below the
  // one before gives an empty run): the same bits as one WriteMultiBits per
  // run, in one pass. Only when all of them fit; false, with nothing
  // written, otherwise.
  bool WriteAlternatingRuns(const std::uint32_t* ends, std::uint32_t count, std::uint32_t limit,
                            std::uint32_t first_bit);

 private:
  PDFCODECS_LOCAL std::uint32_t BitsLeft() const;
  std::uint32_t bit_pos_ = 0;   // bits used in the current byte
  std::uint32_t byte_pos_ = 0;  // index of the current byte
  unsigned char* buffer_ = nullptr;
  std::uint32_t size_ = 0;
};

// dst[i] = src[i] with its bits in reverse order, for i below len.
PDFCODECS_API void ReverseBuffer(unsigned char* dst, unsigned char* src, std::uint32_t len);
PDFCODECS_API void ReverseBuffer(unsigned char* buffer, std::uint32_t len);
