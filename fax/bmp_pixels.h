// Pixel conversions shared by the two BMP decoders: which depth takes which
// compression, bit-field channels scaled to 8 bits, and 4-bit unpacking.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "pdfcodecs/fax/bmp_decode.h"

namespace pdfcodecs::fax::bmp {

// Depths 1, 16 and 24 take any compression; 4 bits 0 or RLE4, 8 bits 0 or
// RLE8, 32 bits 0 or bit fields.
bool Supported(std::uint32_t bits_per_pixel, std::uint32_t compression);

// RLE4 for 4 bits and RLE8 for 8 bits; other depths ignore those values.
constexpr bool IsRunLength(std::uint32_t bits_per_pixel, std::uint32_t compression) {
  return (bits_per_pixel == 4 && compression == kBmpRle4) || (bits_per_pixel == 8 && compression == kBmpRle8);
}

// Bytes one source row of width pixels takes in the file (without padding).
constexpr std::uint64_t SourceRowBytes(std::uint32_t bits_per_pixel, std::uint32_t width) {
  return (std::uint64_t{width} * bits_per_pixel + 7) / 8;
}

// One colour channel of a bit-field pixel: the mask's lowest set bit is its
// shift and its set bits n its width. A value c of n <= 8 bits becomes
// c * 255 / (2^n - 1) rounded down, a wider one its top 8 bits. A mask with
// holes gives values above 2^n - 1; they are clamped so the table is never
// overrun. A mask without set bits gives 0.
class Channel {
 public:
  explicit Channel(std::uint32_t mask);
  std::uint8_t operator()(std::uint32_t pixel) const {
    std::uint32_t c = (pixel & mask_) >> shift_;
    if (c > max_) c = max_;
    return width_ <= 8 ? table_[c] : static_cast<std::uint8_t>(c >> (width_ - 8));
  }

 private:
  std::uint32_t mask_, shift_ = 0, width_, max_;
  std::uint8_t table_[256] = {};
};

// The red, green and blue channels of 16- or 32-bit pixels. Without bit
// fields 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8.
struct BitFields {
  BitFields(std::uint32_t bits_per_pixel, std::uint32_t compression, const std::uint32_t* masks);
  // 32-bit pixels whose bytes already are blue, green, red (and a fourth).
  bool ByteAligned() const { return byte_aligned; }
  // Writes blue, green, red of the little-endian pixel at p.
  void ToBgr(const std::uint8_t* p, std::uint8_t* out) const {
    const std::uint32_t v = bytes == 2 ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                       : std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                             std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    out[0] = blue(v);
    out[1] = green(v);
    out[2] = red(v);
  }

  std::uint32_t bytes;  // 2 or 4 a pixel
  bool byte_aligned;
  Channel red, green, blue;

 private:
  BitFields(std::uint32_t pixel_bytes, const std::uint32_t* masks);
};

// Each 4-bit pixel of a packed row (high nibble first) as one index byte.
inline void UnpackNibbles(const std::uint8_t* packed, std::uint32_t width, std::uint8_t* out) {
  for (std::uint32_t x = 0; x < width; ++x) out[x] = (packed[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
}

// The index of pixel x of a packed 1-, 4- or 8-bit row.
inline std::uint8_t IndexAt(const std::uint8_t* row, std::uint32_t bits_per_pixel, std::uint32_t x) {
  switch (bits_per_pixel) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
      return row[x];
  }
}

// A 32-bit output pixel: blue, green, red, then the fourth byte.
inline void PutBgra(std::uint8_t* out, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
  out[0] = b;
  out[1] = g;
  out[2] = r;
  out[3] = a;
}

inline void PutPaletteColour(std::uint8_t* out, const tagRGBQUAD& entry, std::uint8_t alpha) {
  PutBgra(out, entry.rgbBlue, entry.rgbGreen, entry.rgbRed, alpha);
}

}  // namespace pdfcodecs::fax::bmp
