// Growing a block moves it, so a source that lies inside the block (a
// caller appending the block's own bytes) has to be found again by its
// offset after the growth.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::platform {

// Remembers where p lies in [base, base + size), if it does.
class SourceWithin {
 public:
  SourceWithin(const void* p, const void* base, std::size_t size)
      : p_(static_cast<const std::uint8_t*>(p)) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    inside_ = base != nullptr && at >= start && at - start < size;
    offset_ = inside_ ? at - start : 0;
  }
  // The source after the block moved to new_base.
  const std::uint8_t* After(const void* new_base) const {
    return inside_ ? static_cast<const std::uint8_t*>(new_base) + offset_ : p_;
  }

 private:
  const std::uint8_t* p_;
  bool inside_;
  std::size_t offset_;
};

}  // namespace pdfcodecs::platform
