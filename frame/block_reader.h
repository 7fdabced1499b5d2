// Access to a counted input range, refilled block by block: each refill is
// one QKIO::Read of min(block size, bytes remaining), so the input is never
// read past position + count. Callers take a byte at a time (Next) or scan
// the rest of the current block directly (Span, then Skip).
#pragma once

#include <cstdint>

#include "frame/stream_io.h"

namespace pdfcodecs::frame {

class BlockReader {
 public:
  enum class Status { kByte, kExhausted, kFailed };

  // block must hold block_size bytes; count is the number of bytes to consume.
  BlockReader(QKIO* in, std::uint8_t* block, std::uint32_t block_size, std::uint64_t count)
      : in_(in), block_(block), block_size_(block_size), remaining_(count) {}

  Status Next(std::uint8_t& byte) {
    if (next_ == end_) {
      Status status = Refill();
      if (status != Status::kByte) return status;
    }
    byte = block_[next_++];
    return Status::kByte;
  }

  // The unconsumed bytes of the current block, [begin, end), refilling the
  // block first when it is used up; kByte means the span is not empty.
  // Consume what the caller used with Skip.
  Status Span(const std::uint8_t*& begin, const std::uint8_t*& end) {
    if (next_ == end_) {
      Status status = Refill();
      if (status != Status::kByte) return status;
    }
    begin = block_ + next_;
    end = block_ + end_;
    return Status::kByte;
  }
  // Marks the span's bytes before `to` as consumed.
  void Skip(const std::uint8_t* to) { next_ = static_cast<std::uint32_t>(to - block_); }

  // The failing read's code after Next or Span answered kFailed. A failed
  // refill consumes nothing, so calling again retries the same read.
  QKRESULT Failure() const { return failure_; }

 private:
  Status Refill() {
    if (remaining_ == 0) return Status::kExhausted;
    std::uint32_t n = remaining_ < block_size_ ? static_cast<std::uint32_t>(remaining_) : block_size_;
    failure_ = ReadExactly(in_, block_, n);
    if (failure_ != 0) return Status::kFailed;
    remaining_ -= n;
    next_ = 0;
    end_ = n;
    return Status::kByte;
  }

  QKIO* in_;
  std::uint8_t* block_;
  std::uint32_t block_size_;
  std::uint64_t remaining_;
  std::uint32_t next_ = 0;
  std::uint32_t end_ = 0;
  QKRESULT failure_ = 0;
};

}  // namespace pdfcodecs::frame
