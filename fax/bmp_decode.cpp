// BMPDecode and BMPDecodeSized: pixel arrays in memory to index bytes or
// blue-green-red rows in memory, in the source's row order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fax/bmp_pixels.h"
#include "fax/bmp_run_length.h"
#include "pdfcodecs/fax/bmp_decode.h"

namespace {

using pdfcodecs::fax::bmp::SourceRowBytes;

std::uint64_t OutputStride(std::uint32_t bits_per_pixel, std::uint32_t width) {
  switch (bits_per_pixel) {
    case 1:
      return (std::uint64_t{width} + 31) / 32 * 4;
    case 4:
    case 8:
      return (std::uint64_t{width} + 3) / 4 * 4;
    default:
      return (std::uint64_t{width} * 3 + 3) / 4 * 4;
  }
}

// Bytes of one output row without its padding.
std::uint64_t OutputRowBytes(std::uint32_t bits_per_pixel, std::uint32_t width) {
  switch (bits_per_pixel) {
    case 1:
      return SourceRowBytes(1, width);
    case 4:
    case 8:
      return width;
    default:
      return std::uint64_t{width} * 3;
  }
}

// Where the source bytes lie: [begin, begin + size).
struct SourceSpan {
  std::uintptr_t begin;
  std::uint64_t size;

  // Row k at first + k * stride, when its bytes lie wholly inside.
  const std::uint8_t* Row(const std::uint8_t* first, std::int64_t stride, std::uint32_t k,
                          std::uint64_t bytes) const {
    const std::int64_t offset =
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(first) - begin) + std::int64_t{k} * stride;
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size || bytes > size - static_cast<std::uint64_t>(offset))
      return nullptr;
    return first + std::int64_t{k} * stride;
  }
};

// Run-length pixels at a running offset into the output: an end of line
// moves to the next row start unless already on one; a delta moves dy rows
// and dx pixels. Nothing is written at or past limit.
class LinearSink {
 public:
  LinearSink(std::uint8_t* dst, std::uint64_t limit, std::uint64_t stride) : dst_(dst), limit_(limit), stride_(stride) {}
  bool Run(std::uint32_t count, std::uint8_t first, std::uint8_t second) {
    for (std::uint32_t i = 0; i < count && pos_ < limit_; ++i) dst_[pos_++] = (i & 1) ? second : first;
    return pos_ < limit_;  // the offset only grows: past the end nothing more can land
  }
  bool Pixel(std::uint8_t index) {
    dst_[pos_++] = index;
    return pos_ < limit_;
  }
  bool EndOfLine() {
    pos_ = (pos_ + stride_ - 1) / stride_ * stride_;
    return pos_ < limit_;
  }
  bool Delta(std::uint8_t dx, std::uint8_t dy) {
    pos_ += std::uint64_t{dy} * stride_ + dx;
    return pos_ < limit_;
  }

 private:
  std::uint8_t* dst_;
  std::uint64_t limit_, stride_, pos_ = 0;
};

void ConvertRow(std::uint32_t bits_per_pixel, std::uint32_t width, const pdfcodecs::fax::bmp::BitFields& fields,
                const std::uint8_t* in, std::uint8_t* out) {
  switch (bits_per_pixel) {
    case 4:
      pdfcodecs::fax::bmp::UnpackNibbles(in, width, out);
      break;
    case 16:
    case 32:
      for (std::uint32_t x = 0; x < width; ++x) fields.ToBgr(in + std::uint64_t{x} * fields.bytes, out + 3 * std::uint64_t{x});
      break;
    default:  // 1, 8 and 24 bits are copied
      std::memcpy(out, in, SourceRowBytes(bits_per_pixel, width));
      break;
  }
}

std::int32_t Decode(std::uint32_t bits_per_pixel, std::uint32_t width, std::uint32_t height, SourceSpan span,
                    const std::uint8_t* src, std::int64_t src_stride, std::uint8_t* dst, std::uint64_t dst_size,
                    std::uint32_t compression, const std::uint32_t* masks) {
  if (!pdfcodecs::fax::bmp::Supported(bits_per_pixel, compression)) return -1;
  if (!src || !dst || width == 0 || height == 0) return 0;
  const std::uint64_t stride = OutputStride(bits_per_pixel, width);
  const std::uint64_t limit = std::min(dst_size, stride * height);
  if (pdfcodecs::fax::bmp::IsRunLength(bits_per_pixel, compression)) {
    pdfcodecs::fax::bmp::MemoryBytes bytes(src, span.size - (reinterpret_cast<std::uintptr_t>(src) - span.begin));
    LinearSink sink(dst, limit, stride);
    if (limit > 0) pdfcodecs::fax::bmp::ParseRunLength(bytes, bits_per_pixel == 4, sink);
    return 0;
  }
  const pdfcodecs::fax::bmp::BitFields fields(bits_per_pixel, compression, masks);
  const std::uint64_t in_bytes = SourceRowBytes(bits_per_pixel, width);
  const std::uint64_t out_bytes = OutputRowBytes(bits_per_pixel, width);
  for (std::uint32_t k = 0; k < height; ++k) {
    const std::uint8_t* row = span.Row(src, src_stride, k, in_bytes);
    if (!row || stride * k + out_bytes > limit) break;
    ConvertRow(bits_per_pixel, width, fields, row, dst + stride * k);
  }
  return 0;
}

std::uintptr_t SaturatingEnd(std::uintptr_t begin, std::uint64_t size) {
  const std::uintptr_t room = std::numeric_limits<std::uintptr_t>::max() - begin;
  return size > room ? std::numeric_limits<std::uintptr_t>::max() : begin + static_cast<std::uintptr_t>(size);
}

}  // namespace

std::uint64_t BmpDecodedSize(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height) {
  return OutputStride(bitsPerPixel, width) * height;
}

std::uint64_t BmpRunLengthBound(std::uint32_t width, std::uint32_t height) {
  return (2 * std::uint64_t{width} + 2) * height + 2;
}

std::int32_t BMPDecodeSized(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                            const unsigned char* src, std::size_t srcSize, std::int32_t srcStride, unsigned char* dst,
                            std::size_t dstSize, std::uint32_t compression, const std::uint32_t* masks) {
  const SourceSpan span{reinterpret_cast<std::uintptr_t>(src), srcSize};
  return Decode(bitsPerPixel, width, height, span, src, srcStride, dst, dstSize, compression, masks);
}

std::int32_t BMPDecode(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                       const unsigned char* src, std::int32_t srcStride, unsigned char* dst, std::uint32_t compression,
                       const std::uint32_t* masks) {
  // The caller promises the rows (or a run-length stream of at most the
  // bound) and height output rows; the span says so to the common code.
  const auto at = reinterpret_cast<std::uintptr_t>(src);
  SourceSpan span{at, BmpRunLengthBound(width, height)};
  if (!pdfcodecs::fax::bmp::IsRunLength(bitsPerPixel, compression) && height > 0) {
    const std::uint64_t reach = std::uint64_t{height - 1} * static_cast<std::uint64_t>(srcStride < 0 ? -std::int64_t{srcStride} : srcStride);
    span.size = reach + SourceRowBytes(bitsPerPixel, width);
    if (srcStride < 0) span.begin = reach > at ? 0 : at - static_cast<std::uintptr_t>(reach);
  }
  span.size = SaturatingEnd(span.begin, span.size) - span.begin;
  return Decode(bitsPerPixel, width, height, span, src, srcStride, dst, BmpDecodedSize(bitsPerPixel, width, height),
                compression, masks);
}
