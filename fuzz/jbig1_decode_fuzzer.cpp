// Fuzzes DJBIGDecoder::Decode_in. The first two bytes choose the set-up:
//   0: bits 0-3 the seed of the piece sizes, bit 4 a size limit that pauses
//      decoding, bits 5-7 the memory limit (1 KiB << n)
//   1: the largest piece (1..256 bytes)
// The rest is the data stream, fed in pieces of varying size. Whatever the
// answer, the image queries must be consistent with it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdfcodecs/fax/jbig_decoder.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65536) return 0;
  std::uint32_t seed = data[0] & 0x0F;
  const bool pause = data[0] & 0x10;
  const std::uint64_t limit = std::uint64_t{1024} << (data[0] >> 5 << 1);  // 1 KiB .. 16 MiB
  const std::uint32_t largest = 1u + data[1];
  std::vector<unsigned char> stream(data + 2, data + size);

  DJbigCodec decoder;
  decoder.SetMemoryLimit(limit);
  if (pause) decoder.SetMaxSize(1 + data[1] % 64, 1 + data[1] % 64);
  std::size_t offset = 0;
  std::int32_t result = kJbigNeedInput;
  while (offset < stream.size()) {
    seed = seed * 1103515245u + 12345u;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(1 + (seed >> 16) % largest, stream.size() - offset));
    std::uint32_t used = 0xFFFFFFFF;
    result = decoder.Decode_in(stream.data() + offset, n, &used);
    Check(used <= n);
    Check(result >= 0 && result <= 8);
    offset += used;
    if (result != kJbigNeedInput && result != kJbigPaused) break;
    if (result == kJbigPaused && used == 0 && n > 0) {
      // Paused before taking anything: the next call must move on.
      result = decoder.Decode_in(stream.data() + offset, n, &used);
      offset += used;
      if (result != kJbigNeedInput && result != kJbigPaused) break;
    }
  }
  const std::int32_t width = decoder.GetWidth(), height = decoder.GetHeight(), planes = decoder.GetPlanes();
  for (std::int32_t p = 0; p < planes; ++p) {
    const unsigned char* image = decoder.GetImage(p);
    if (!image || width <= 0 || height <= 0) continue;
    // Touch the first and last byte: the plane must hold the whole image.
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8 * static_cast<std::size_t>(height);
    volatile unsigned char sink = image[0] ^ image[bytes - 1];
    (void)sink;
  }
  Check(decoder.GetImage(planes < 0 ? 0 : planes) == nullptr);
  return 0;
}
