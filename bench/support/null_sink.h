// A stream that discards what a filter writes and counts it: benchmarks
// measure the codec, not the memory it writes to.
#pragma once

#include <cstdint>

#include "pdfcodecs/platform/qkio.h"

namespace pdfcodecs::bench {

class NullSink : public QKIO {
 public:
  std::int64_t GetPos() override { return static_cast<std::int64_t>(written); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(written); }
  std::int64_t Seek(std::int32_t, std::int64_t) override { return 0; }
  std::int64_t Read(void*, std::uint32_t) override { return 0; }
  std::int64_t Write(const void*, std::uint32_t count) override {
    written += count;
    return count;
  }
  std::uint64_t written = 0;
};

}  // namespace pdfcodecs::bench
