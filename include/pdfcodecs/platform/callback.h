// DCallback: progress reports from long operations. Tick(n) says that n
// more units (rows, for the image decoders) are done.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/platform_export.h"

class PDFC_PLATFORM_API DCallback : public MKAllocated {
 public:
  DCallback() = default;
  virtual ~DCallback();

  // Adds n to the count and tells OnTick; returns what OnTick answers
  // (callers of the codec library do not look at it).
  std::int32_t Tick(std::uint32_t n);
  std::uint64_t Ticks() const { return ticks_; }
  std::uint64_t Calls() const { return calls_; }

 protected:
  virtual std::int32_t OnTick(std::uint32_t n);

 private:
  std::uint64_t ticks_ = 0;
  std::uint64_t calls_ = 0;
};
