// Jbig2ContextArray: a zeroed array of adaptive context bytes, in runtime
// memory, freed with its owner. Its bytes are null when memory ran out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdfcodecs/platform/memory.h"

class Jbig2ContextArray {
 public:
  explicit Jbig2ContextArray(std::size_t size)
      : bytes_(static_cast<std::uint8_t*>(MKallocI(size, 0xFF))), size_(bytes_ ? size : 0) {
    if (bytes_) std::memset(bytes_, 0, size);
  }
  ~Jbig2ContextArray() { MKfree(bytes_); }
  Jbig2ContextArray(const Jbig2ContextArray&) = delete;
  Jbig2ContextArray& operator=(const Jbig2ContextArray&) = delete;

  std::uint8_t* Bytes() const { return bytes_; }
  std::size_t Size() const { return size_; }
  void Reset() {
    if (bytes_) std::memset(bytes_, 0, size_);
  }

 private:
  std::uint8_t* bytes_;
  std::size_t size_;
};
