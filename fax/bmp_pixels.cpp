/*
 * Decides which BMP bit depths and compressions the decoders accept, and builds the converters
 * that turn 16- and 32-bit bit-field pixels into 8-bit channels. BitFields takes the file's masks
 * when the compression is bit fields and masks are given, and the 5-5-5 or 8-8-8 defaults
 * otherwise. It then builds one Channel per colour. Each Channel derives a shift, width and
 * scaling table from its mask.
 */
#include "fax/bmp_pixels.h"

namespace pdfcodecs::fax::bmp {

bool Supported(std::uint32_t bits_per_pixel, std::uint32_t compression) {
  switch (bits_per_pixel) {
    case 1:
    case 16:
    case 24:
      return true;
    case 4:
      return compression == kBmpUncompressed || compression == kBmpRle4;
    case 8:
      return compression == kBmpUncompressed || compression == kBmpRle8;
    case 32:
      return compression == kBmpUncompressed || compression == kBmpBitFields;
    default:
      return false;
  }
}

Channel::Channel(std::uint32_t mask)
    : mask_(mask), width_(static_cast<std::uint32_t>(std::popcount(mask))) {
  // A zero mask keeps shift_ at 0, because countr_zero of 0 is 32 and shifting a 32-bit value by
  // 32 is undefined.
  if (mask == 0) {
    max_ = 0;  // table_[0] stays 0
    return;
  }
  shift_ = static_cast<std::uint32_t>(std::countr_zero(mask));
  // A full 32-bit mask can't use 1u << 32, so its maximum is written out.
  max_ = width_ >= 32 ? 0xFFFFFFFFu : (1u << width_) - 1;
  // Example: mask 0x7C00 gives shift 10, width 5 and max 31, so c = 31 maps to 255 and c = 16 to
  // 4080 / 31 = 131.
  if (width_ <= 8)
    for (std::uint32_t c = 0; c <= max_; ++c) table_[c] = static_cast<std::uint8_t>(c * 255 / max_);
}

namespace {
constexpr std::uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr std::uint32_t kMasks888[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};

const std::uint32_t* ChosenMasks(std::uint32_t bits_per_pixel, std::uint32_t compression,
                                 const std::uint32_t* masks) {
  // Masks count only with bit-field compression and a non-null pointer; anything else falls back
  // to the defaults for the depth.
  if (compression == kBmpBitFields && masks) return masks;
  return bits_per_pixel == 16 ? kMasks555 : kMasks888;
}
}  // namespace

// Every depth other than 16 is read as 4 bytes a pixel.
BitFields::BitFields(std::uint32_t bits_per_pixel, std::uint32_t compression, const std::uint32_t* masks)
    : BitFields(bits_per_pixel == 16 ? 2 : 4, ChosenMasks(bits_per_pixel, compression, masks)) {}

// 16-bit pixels have only their low 16 bits to give.
BitFields::BitFields(std::uint32_t pixel_bytes, const std::uint32_t* m)
    : bytes(pixel_bytes),
      byte_aligned(pixel_bytes == 4 && m[0] == kMasks888[0] && m[1] == kMasks888[1] && m[2] == kMasks888[2]),
      red(pixel_bytes == 2 ? m[0] & 0xFFFF : m[0]),
      green(pixel_bytes == 2 ? m[1] & 0xFFFF : m[1]),
      blue(pixel_bytes == 2 ? m[2] & 0xFFFF : m[2]) {}

}  // namespace pdfcodecs::fax::bmp
