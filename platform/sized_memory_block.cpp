/*
 * Keeps a growable in-memory byte stream with a logical size, an allocated capacity and a
 * position. Writes may start past the end, which zero-fills the gap, and they grow the block
 * geometrically. GetDataAt hands out direct pointers into the block, which stop being valid once
 * later growth or Collapse reallocates it. Every size and position stays within kMaxSize.
 */
#include "pdfcodecs/platform/sized_memory_block.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "source_within.h"

namespace {
constexpr std::int64_t kNoMemory = QKIOFailure(pdfcodecs::platform::rc::kOutOfMemory);
constexpr std::int64_t kBadArgument = QKIOFailure(pdfcodecs::platform::rc::kInvalidArgument);
// Keeps every position representable as a non-negative 64-bit value and
// every size a valid allocation request.
constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max() / 2;
}  // namespace

DSizedMemoryBlock::~DSizedMemoryBlock() { MKfree(data_); }

// The mode argument is ignored. Old contents are dropped, and capacity is only preallocated,
// leaving the size at zero.
std::int64_t DSizedMemoryBlock::Create(std::int32_t, std::uint32_t capacity) {
  MKfree(data_);
  data_ = nullptr;
  size_ = capacity_ = pos_ = 0;
  return Reserve(capacity) ? 0 : kNoMemory;
}

bool DSizedMemoryBlock::Reserve(std::size_t needed) {
  if (needed <= capacity_) return true;
  if (needed > kMaxSize) return false;
  // Grow geometrically so that many small writes stay linear overall.
  std::size_t grown = std::max(needed, capacity_ + capacity_ / 2);
  grown = std::max<std::size_t>(grown, 256);
  auto* bigger = static_cast<std::uint8_t*>(MKreallocI(data_, grown, 0));
  if (!bigger) return false;
  data_ = bigger;
  capacity_ = grown;
  return true;
}

std::int64_t DSizedMemoryBlock::Seek(std::int32_t mode, std::int64_t position) {
  // Positions past the current size are allowed; a later write fills the gap with zeros.
  if (mode != 0 || position < 0 || static_cast<std::uint64_t>(position) > kMaxSize) return kBadArgument;
  pos_ = static_cast<std::size_t>(position);
  return position;
}

std::int64_t DSizedMemoryBlock::Read(void* buffer, std::uint32_t count) {
  std::size_t available = pos_ < size_ ? size_ - pos_ : 0;
  if (count > available) return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, static_cast<std::uint32_t>(available));
  if (count) std::memcpy(buffer, data_ + pos_, count);
  pos_ += count;
  return count;
}

std::int64_t DSizedMemoryBlock::Write(const void* buffer, std::uint32_t count) {
  if (count == 0) return 0;
  // pos_ is at most kMaxSize and count is 32-bit, so this cannot wrap. An end past kMaxSize makes
  // Reserve fail with out-of-memory.
  std::size_t end = pos_ + count;
  const pdfcodecs::platform::SourceWithin source(buffer, data_, capacity_);  // may be our own bytes
  if (!Reserve(end)) return kNoMemory;
  const std::uint8_t* from = source.After(data_);
  // Zeroes any hole between the old size and a write that starts beyond it.
  if (pos_ > size_) std::memset(data_ + size_, 0, pos_ - size_);
  std::memmove(data_ + pos_, from, count);  // source and target may overlap
  pos_ = end;
  size_ = std::max(size_, end);
  return count;
}

std::uint8_t* DSizedMemoryBlock::GetDataAt(std::int32_t, std::int64_t offset, std::uint32_t count,
                                           std::int64_t* result) {
  // The range [offset, offset + count) must lie inside the logical size; the second comparison is
  // written to avoid overflowing offset + count.
  if (offset < 0 || static_cast<std::uint64_t>(offset) > size_ || count > size_ - static_cast<std::size_t>(offset)) {
    if (result) *result = QKIOFailure(pdfcodecs::platform::rc::kEndOfData);
    return nullptr;
  }
  if (result) *result = count;
  return data_ + offset;
}

std::int64_t DSizedMemoryBlock::SetSize(std::int64_t size) {
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxSize) return kBadArgument;
  auto wanted = static_cast<std::size_t>(size);
  if (!Reserve(wanted)) return kNoMemory;
  // Growing the size zero-fills the new bytes, while shrinking only lowers size_ and keeps the
  // capacity.
  if (wanted > size_) std::memset(data_ + size_, 0, wanted - size_);
  size_ = wanted;
  return size;
}

std::int64_t DSizedMemoryBlock::Collapse() {
  if (!data_ || capacity_ == size_) return 0;
  // If the shrink fails, the larger block stays in use and success is still reported.
  auto* smaller = static_cast<std::uint8_t*>(MKreallocI(data_, size_, 0));
  if (smaller) {
    data_ = smaller;
    capacity_ = size_ == 0 ? 0 : size_;
  }
  return 0;
}
