/*
 * Fuzzes ASCII85Decode by running the input through the shared counted-filter harness.
 */
#include "fuzz_filter.h"
#include "pdfcodecs/filters/ascii85.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzCountedFilter(ASCII85Decode, data, size);
}
