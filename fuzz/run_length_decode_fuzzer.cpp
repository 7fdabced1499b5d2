/*
 * Runs rle_decode through the shared counted-filter fuzz driver.
 */
#include "fuzz_filter.h"
#include "pdfcodecs/filters/run_length.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzCountedFilter(rle_decode, data, size);
}
