// The one working block a filter call allocates through the runtime, freed
// on every path when the holder goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/memory.h"

namespace pdfcodecs::frame {

class WorkingBlock {
 public:
  explicit WorkingBlock(std::size_t size)
      : data_(static_cast<std::uint8_t*>(MKallocI(size, 0xFF))), size_(data_ ? size : 0) {}
  ~WorkingBlock() { MKfree(data_); }
  WorkingBlock(const WorkingBlock&) = delete;
  WorkingBlock& operator=(const WorkingBlock&) = delete;

  bool Allocated() const { return data_ != nullptr; }
  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace pdfcodecs::frame
