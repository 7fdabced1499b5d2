// Collects small pieces of output in a caller block and hands them to
// QKIO::Write a block at a time: when the block is full, and on Flush,
// which a filter calls before it returns on any path, so that everything
// decoded before a failure has been offered to the stream.
#pragma once

#include <cstdint>

#include "frame/stream_io.h"

namespace pdfcodecs::frame {

class GatheredWriter {
 public:
  // block must hold block_size bytes, at least 4.
  GatheredWriter(QKIO* out, std::uint8_t* block, std::uint32_t block_size)
      : out_(out), begin_(block), next_(block), end_(block + block_size) {}

  QKRESULT Put(std::uint8_t byte) {
    *next_++ = byte;
    return next_ == end_ ? Flush() : 0;
  }

  // Four bytes, most significant first.
  QKRESULT PutBigEndian32(std::uint32_t value) {
    if (end_ - next_ > 4) {
      next_[0] = static_cast<std::uint8_t>(value >> 24);
      next_[1] = static_cast<std::uint8_t>(value >> 16);
      next_[2] = static_cast<std::uint8_t>(value >> 8);
      next_[3] = static_cast<std::uint8_t>(value);
      next_ += 4;
      return 0;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
      if (QKRESULT failed = Put(static_cast<std::uint8_t>(value >> shift))) return failed;
    return 0;
  }

  // Writes what has been gathered; the block is empty afterwards even when
  // the write failed, so that nothing is offered twice.
  QKRESULT Flush() {
    const auto n = static_cast<std::uint32_t>(next_ - begin_);
    next_ = begin_;
    return n ? WriteAll(out_, begin_, n) : 0;
  }

 private:
  QKIO* out_;
  std::uint8_t* begin_;
  std::uint8_t* next_;
  std::uint8_t* end_;
};

}  // namespace pdfcodecs::frame
