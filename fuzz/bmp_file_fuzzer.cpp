// Fuzzes BMP decoding as pdfcodec does it: the headers through the tool's
// parser, then the pixel array through BMPDecodeEx into a memory frame
// buffer, and through BMPDecodeSized and BMPDecode into memory. The option
// word of BMPDecodeEx comes from the file's reserved bytes 6..9.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_file.h"
#include "pdfcodecs/fax/bmp_decode.h"
#include "pdfcodecs/platform/memory_reader.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
constexpr std::uint64_t kMaxPixels = 1u << 20;  // keeps every run quick
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pdfcodec::bmpfile::BmpFile f;
  if (size < 10 || !pdfcodec::bmpfile::ParseHeaders(data, size, size, f, nullptr)) return 0;
  if (std::uint64_t{f.width} * f.height > kMaxPixels) return 0;
  const std::uint32_t options = std::uint32_t{data[6]} | std::uint32_t{data[7]} << 8 | std::uint32_t{data[8]} << 16 |
                                std::uint32_t{data[9]} << 24;
  const std::uint32_t* masks = f.compression == kBmpBitFields ? f.masks : nullptr;
  tagRGBQUAD* palette = f.palette.empty() || (options & 2) ? nullptr : f.palette.data();

  for (std::uint32_t frame_bpp : {32u, (options & 4) ? 8u : 24u}) {
    DMemoryFrameBuffer frame(f.width, f.height, frame_bpp);
    QKMemoryReader in(data, size);
    Check(in.Seek(0, static_cast<std::int64_t>(f.pixel_offset)) >= 0);
    DCallback progress;
    const std::int32_t r = BMPDecodeEx(f.bits_per_pixel, f.width, f.height, &in, f.stride, &frame, f.compression,
                                       masks, progress, options, palette);
    Check(r == 0 || r == -1 || r < 0);
  }

  const std::uint8_t* pixels = data + f.pixel_offset;
  const std::size_t available = size - static_cast<std::size_t>(f.pixel_offset);
  const std::int32_t stride = f.stride < 0 ? -f.stride : f.stride;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(BmpDecodedSize(f.bits_per_pixel, f.width, f.height)));
  BMPDecodeSized(f.bits_per_pixel, f.width, f.height, pixels, available, stride, out.data(), out.size(),
                 f.compression, masks);
  // BMPDecode trusts its caller for the source's length: give it what it
  // may read, the file's bytes padded with zeros.
  const bool rle = (f.bits_per_pixel == 4 && f.compression == kBmpRle4) ||
                   (f.bits_per_pixel == 8 && f.compression == kBmpRle8);
  const std::uint64_t reach = rle ? BmpRunLengthBound(f.width, f.height)
                                  : std::uint64_t{f.height} * static_cast<std::uint64_t>(stride);
  if (reach > kMaxPixels * 8) return 0;
  std::vector<std::uint8_t> padded(static_cast<std::size_t>(reach), 0);
  if (!padded.empty()) std::memcpy(padded.data(), pixels, std::min<std::size_t>(available, padded.size()));
  BMPDecode(f.bits_per_pixel, f.width, f.height, padded.data(), stride, out.data(), f.compression, masks);
  return 0;
}
