// Runs a filter function of the (out, in, count, position) shape over bytes
// in memory and returns its result code and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace testsupport {

struct FilterResult {
  QKRESULT code;
  std::vector<std::uint8_t> output;
  std::string Text() const { return std::string(output.begin(), output.end()); }
};

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

template <class Filter>
FilterResult RunFilter(Filter filter, const std::vector<std::uint8_t>& input) {
  QKMemoryReader in(input.data(), input.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  QKRESULT code = filter(&out, &in, static_cast<std::int32_t>(input.size()), 0);
  const std::uint8_t* p = out.GetDataPtr();
  return {code, p ? std::vector<std::uint8_t>(p, p + out.GetSize()) : std::vector<std::uint8_t>{}};
}

}  // namespace testsupport
