// A fixed-capacity list of 32-bit pixel positions in runtime memory, owned
// by the CCITT codec: one row's changing elements (the end of each run,
// runs alternating from white).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "pdfcodecs/platform/memory.h"

namespace pdfcodecs::fax {

class RunList {
 public:
  explicit RunList(std::uint32_t capacity) { Reserve(capacity); }
  ~RunList() { MKfree(data_); }
  RunList(const RunList& other) { *this = other; }
  RunList& operator=(const RunList& other) {
    if (this == &other) return *this;
    if (Reserve(other.capacity_)) {
      size_ = other.size_;
      if (size_) std::memcpy(data_, other.data_, size_ * sizeof(std::uint32_t));
    }
    return *this;
  }

  // Grows the storage to hold capacity entries (never shrinks); false when
  // out of memory, leaving the list as it was.
  bool Reserve(std::uint32_t capacity) {
    if (data_ && capacity <= capacity_) return true;
    void* grown = MKreallocI(data_, static_cast<std::size_t>(capacity) * sizeof(std::uint32_t) + 1, 0);
    if (!grown) return false;
    data_ = static_cast<std::uint32_t*>(grown);
    capacity_ = capacity;
    return true;
  }
  bool Allocated() const { return data_ != nullptr; }
  void Swap(RunList& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  void Clear() { size_ = 0; }
  std::uint32_t Size() const { return size_; }
  std::uint32_t Capacity() const { return capacity_; }
  bool Full() const { return size_ >= capacity_; }
  void Push(std::uint32_t position) { data_[size_++] = position; }  // caller checks Full()
  std::uint32_t operator[](std::uint32_t i) const { return data_[i]; }
  const std::uint32_t* Data() const { return data_; }
  std::uint32_t Back() const { return data_[size_ - 1]; }

 private:
  std::uint32_t* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
};

}  // namespace pdfcodecs::fax
