// Shared body of the filter fuzz targets: run a (out, in, count, position)
// filter over the input in memory. The first byte picks a start offset so
// that position handling is exercised too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

template <class Filter>
int FuzzCountedFilter(Filter filter, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 4 < size ? data[0] % 4 : 0;
  QKMemoryReader in(data, size);
  DSizedMemoryBlock out;
  out.Create(0, 0);
  filter(&out, &in, static_cast<std::int32_t>(size - offset), static_cast<std::int64_t>(offset));
  return 0;
}
