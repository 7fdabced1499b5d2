// DCT_DecodeImage over arbitrary bytes; the first byte picks the output
// colour space. Images whose header declares more than a few million
// pixels are skipped: decoding them is linear but slow, which only makes
// the fuzzer time out without finding anything.
#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto space = static_cast<JPEG_COLOR_SPACE>(data[0] % 7);  // 6: refused, as extended spaces are
  QKMemoryReader in(data + 1, size - 1);
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE stream_space = JPEG_CS_UNKNOWN;
  if (DCT_GetStreamInfo(&in, 0, width, height, components, bits, stream_space) != 0) return 0;
  if (std::uint64_t{width} * height > 4'000'000) return 0;
  DSizedMemoryBlock out;
  out.Create(0, 0);
  DCT_DecodeImage(&out, &in, 0, space);
  QKMemoryReader again(data + 1, size - 1);
  DSizedMemoryBlock out2;
  out2.Create(0, 0);
  DCDDecode(&out2, &again, data[0] & 1);
  return 0;
}
