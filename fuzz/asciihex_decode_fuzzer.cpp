/*
 * Fuzzes ASCIIHEXDecode by running the input through the shared counted-filter harness.
 */
#include "fuzz_filter.h"
#include "pdfcodecs/filters/asciihex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzCountedFilter(ASCIIHEXDecode, data, size);
}
