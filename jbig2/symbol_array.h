// Jbig2SymbolArray: an array of symbol bitmaps in runtime memory, sized
// once (its count comes from the data, so no container that could throw).
// An owning array deletes its bitmaps; a view only points at others'.
#pragma once

#include <cstdint>

#include "pdfcodecs/jbig2/jbig2_image.h"

class Jbig2Segment;

class Jbig2SymbolArray {
 public:
  explicit Jbig2SymbolArray(bool owning) : owning_(owning) {}
  ~Jbig2SymbolArray() { Reset(); }
  Jbig2SymbolArray(const Jbig2SymbolArray&) = delete;
  Jbig2SymbolArray& operator=(const Jbig2SymbolArray&) = delete;

  // count null entries (none for 0); false when memory runs out.
  bool Allocate(std::uint64_t count);
  void Reset();

  std::uint32_t Size() const { return count_; }
  DJBig2Image*& operator[](std::uint32_t i) { return items_[i]; }
  const DJBig2Image* operator[](std::uint32_t i) const { return items_[i]; }
  const DJBig2Image* const* Items() const { return items_; }

  // A view of the exported symbols of the symbol dictionaries `segment`
  // refers to, in referred-to order.
  bool CollectReferred(const Jbig2Segment& segment);

 private:
  bool owning_;
  DJBig2Image** items_ = nullptr;
  std::uint32_t count_ = 0;
};
