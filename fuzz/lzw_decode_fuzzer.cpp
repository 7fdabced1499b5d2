// LZWDecode through the pump; bit 2 of the first byte picks early change.
#include "fuzz_filter.h"
#include "pdfcodecs/filters/lzw_filters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t early_change = (data[0] >> 2) & 1;
  return FuzzCountedFilter(
      [early_change](QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
        return LZWDecode(out, in, position, count, early_change);
      },
      data, size);
}
