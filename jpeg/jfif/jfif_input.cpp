/*
 * InputReader reads the caller's buffer in place and switches to its own carry_ block only when
 * unread bytes must outlive that buffer. Suspend copies the tail into carry_, and the next
 * SetBuffer appends to it. Stream positions stay continuous throughout: Position() is always base_
 * + pos_, and each switch of span_ moves base_ so Position does not jump. A skip longer than the
 * bytes on hand is kept in skip_ and taken from later buffers. When a buffer arrives with an
 * explicit position, the pending skip decides which part of it is used, if any.
 */
#include "jpeg/jfif/jfif_input.h"

#include <algorithm>
#include <cstring>

#include "pdfcodecs/platform/memory.h"

namespace pdfcodecs::jfif {

// Copying goes through assignment, starting from the default member values.
InputReader::InputReader(const InputReader& other) { *this = other; }

InputReader& InputReader::operator=(const InputReader& other) {
  if (this == &other) return *this;
  Clear();
  base_ = other.base_;
  skip_ = other.skip_;
  if (other.span_ == other.carry_) {
    // The copy gets its own carry-over; a failed copy leaves it without input.
    Append(other.Data(), other.Available());
    // Append counts from the copy's own empty state, so base_ is reset to make Position match
    // other.
    base_ = other.Position();
  } else {
    // Otherwise the copy points into the same caller buffer; neither object frees it, since only
    // carry_ is owned.
    span_ = other.span_;
    size_ = other.size_;
    pos_ = other.pos_;
  }
  return *this;
}

InputReader::~InputReader() { MKfree(carry_); }

void InputReader::Clear() {
  MKfree(carry_);
  carry_ = nullptr;
  carry_capacity_ = 0;
  span_ = nullptr;
  size_ = pos_ = 0;
  base_ = 0;
  skip_ = 0;
}

bool InputReader::Append(const std::uint8_t* data, std::size_t size) {
  // First the unread bytes are moved to the front of carry_, then carry_ is grown to at least
  // double its capacity, then the new bytes go after them. Example: base_ 100, pos_ 30, size_ 50
  // gives kept 20, and afterwards base_ 130 and pos_ 0, so Position stays 130.
  const std::size_t kept = span_ == carry_ ? Available() : 0;
  if (kept && pos_) std::memmove(carry_, carry_ + pos_, kept);
  if (kept + size > carry_capacity_) {
    const std::size_t capacity = std::max(kept + size, carry_capacity_ * 2);
    auto* grown = static_cast<std::uint8_t*>(MKreallocI(carry_, capacity, 0xFF));
    if (!grown) return false;
    carry_ = grown;
    carry_capacity_ = capacity;
  }
  if (size) std::memcpy(carry_ + kept, data, size);
  // When span_ was the caller's buffer nothing is kept and base_ is left alone, so the caller must
  // set base_ first, as Suspend does.
  base_ += static_cast<std::uint32_t>(span_ == carry_ ? pos_ : 0);
  span_ = carry_;
  size_ = kept + size;
  pos_ = 0;
  return true;
}

// There are three cases: a pending skip with a known position, a fresh buffer, and a buffer that
// extends the carried tail.
bool InputReader::SetBuffer(const std::uint8_t* data, std::uint32_t size, std::uint32_t position) {
  if (!data) size = 0;
  if (position != kContinueStream && skip_) {
    const std::uint64_t resume = std::uint64_t{Position()} + skip_;
    // Example: Position 1000 with skip 500 resumes at 1500. A buffer at 1400 of size 200 starts at
    // pos_ 100. A buffer at 1600 is ignored, and the skip stays pending.
    if (resume < position || resume >= std::uint64_t{position} + size) return true;  // jumped past: ignored
    const std::uint32_t drop = static_cast<std::uint32_t>(resume - position);
    skip_ = 0;
    span_ = data;
    size_ = size;
    pos_ = drop;
    base_ = position;
    return true;
  }
  const bool carrying = span_ == carry_ && Available() != 0;
  if (position != kContinueStream && !carrying) {
    span_ = data;
    size_ = size;
    pos_ = 0;
    base_ = position;
  } else if (!carrying) {
    base_ = Position();
    span_ = data;
    size_ = size;
    pos_ = 0;
  } else if (!Append(data, size)) {
    return false;
  }
  // Whatever part of a skip this buffer can satisfy is consumed now, and the rest stays for later
  // buffers.
  if (skip_) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(skip_, Available()));
    pos_ += n;
    skip_ -= n;
  }
  return true;
}

void InputReader::Skip(std::uint32_t n) {
  // Example: skipping 10 with 4 bytes available consumes those 4 and leaves skip_ at 6.
  const std::size_t now = std::min<std::size_t>(n, Available());
  pos_ += now;
  skip_ = n - static_cast<std::uint32_t>(now);
}

bool InputReader::Suspend() {
  // With nothing unread, or when already on carry_, no copy is needed; the reader just moves to an
  // empty carry_ at the same Position.
  if (span_ == carry_ || Available() == 0) {
    if (span_ != carry_) {
      base_ = Position();
      span_ = carry_;
      size_ = pos_ = 0;
    }
    return true;
  }
  const std::uint32_t position = Position();
  const std::uint8_t* rest = Data();
  const std::size_t n = Available();
  span_ = carry_;
  size_ = pos_ = 0;
  base_ = position;
  return Append(rest, n);
}

}  // namespace pdfcodecs::jfif
