// J2K_GetStreamInfo and J2K_Decode over arbitrary bytes. The first byte
// picks a start offset so that offset handling is exercised too.
#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t offset = data[0] % 4 < size ? data[0] % 4 : 0;
  QKMemoryReader in(data, size);
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  J2K_GetStreamInfo(&in, offset, width, height, components, bits, space);
  DSizedMemoryBlock out;
  out.Create(0, 0);
  std::uint8_t n = 0;
  J2K_Decode(&out, &in, &width, &height, &n, offset);
  return 0;
}
