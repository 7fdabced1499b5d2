// JBIG2Decode over an embedded stream, with or without a globals stream,
// and the whole-file path of DJbig2Codec pumped in small pieces. An input
// that starts with the JBIG2 file identifier is a whole file as it stands
// (so real files seed the corpus unchanged: every segment kind, decoded
// as pages and as the globals their pages refer to). Otherwise the first
// byte chooses: bit 0 globals (the next two bytes give their length),
// bit 1 padded rows, bit 2 whole-file mode (bits 3-6: piece size - 1).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

void WholeFile(const std::uint8_t* data, std::size_t size, std::size_t piece) {
  DJbig2Codec codec;
  codec.InitDecoder(0, nullptr, nullptr, nullptr, 0);
  for (std::size_t at = 0; at < size; at += piece)
    if (codec.PumpData(data + at, static_cast<std::uint32_t>(std::min(piece, size - at))) != 0) break;
  codec.PreDecode();
  const std::uint32_t pages = std::min<std::uint32_t>(codec.GetPagesCount(), 3);
  for (std::uint32_t i = 0; i < pages; ++i) {
    std::uint32_t w = 0, h = 0, xr = 0, yr = 0;
    codec.GetPageInfo(i, w, h, xr, yr);
    codec.DecodePage(i);
    codec.GetPageData(i);
    codec.FreePageData(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= sizeof kFileId && std::memcmp(data, kFileId, sizeof kFileId) == 0) {
    WholeFile(data, size, size);
    return 0;
  }
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  if (mode & 4) {
    WholeFile(data + 1, size - 1, ((mode >> 3) & 15) + 1);
    return 0;
  }
  std::size_t start = 1, globals_length = 0;
  if (mode & 1) {
    globals_length = std::min<std::size_t>(static_cast<std::size_t>(data[1]) << 8 | data[2], size - 3);
    start = 3;
  }
  QKMemoryReader in(data, size);
  QKMemoryReader globals(data, size);
  DSizedMemoryBlock out;
  out.Create(0, 0);
  std::uint32_t width = 0, height = 0;
  const std::size_t page_start = start + globals_length;
  JBIG2Decode(&out, &in, static_cast<std::int64_t>(page_start), static_cast<std::int64_t>(size - page_start),
              (mode & 1) ? &globals : nullptr, static_cast<std::int64_t>(start),
              static_cast<std::int64_t>(globals_length), width, height, (mode & 2) ? 1 : 0);
  return 0;
}
