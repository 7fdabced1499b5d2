/*
 * Reads a BMP's file header and info header from a prefix of the file into a BmpFile. Each offset
 * is checked against both the bytes available and the declared file size before it is used. Fields
 * are little-endian. The first failed check records its reason through Fail and returns false,
 * which can leave f partly filled. The masks and palette are read only after the info header is
 * known to fit, and the stride and total-size limits are checked last.
 */
#include "bmp_file.h"

#include <limits>

namespace pdfcodec::bmpfile {
namespace {

std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

constexpr std::size_t kFileHeader = 14;

}  // namespace

bool ParseHeaders(const std::uint8_t* data, std::size_t available, std::uint64_t file_size, BmpFile& f,
                  std::string* error) {
  // Caps available at the file size, so bytes beyond the declared end of the file are never read.
  if (available > file_size) available = static_cast<std::size_t>(file_size);
  // Requires 18 bytes: the 14-byte file header plus the 4-byte info header size.
  if (available < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
  f.pixel_offset = U32(data + 10);
  const std::uint32_t info_size = U32(data + kFileHeader);
  // BITMAPINFOHEADER (40), its extensions with masks (52, 56) and V4/V5.
  if (info_size != 40 && info_size != 52 && info_size != 56 && info_size != 108 && info_size != 124)
    return Fail(error, "unsupported BMP info header");
  // For example, a 124-byte V5 header needs 138 available bytes.
  if (kFileHeader + info_size > available) return Fail(error, "the info header is longer than the file");
  const std::uint8_t* info = data + kFileHeader;
  const auto width = static_cast<std::int32_t>(U32(info + 4));
  const auto height = static_cast<std::int32_t>(U32(info + 8));
  f.bits_per_pixel = U16(info + 14);
  f.compression = U32(info + 16);
  const std::uint32_t colours_used = U32(info + 32);
  // INT32_MIN is refused because negating it for a top-down image would overflow.
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
    return Fail(error, "the BMP's width or height is not valid");
  f.width = static_cast<std::uint32_t>(width);
  f.top_down = height < 0;
  f.height = static_cast<std::uint32_t>(f.top_down ? -height : height);
  // Which depth takes which compression is the decoder's to say (it
  // answers -1); here only values no BMP has are refused.
  switch (f.bits_per_pixel) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      break;
    default:
      return Fail(error, "unsupported BMP depth");
  }
  if (f.compression > kBmpBitFields) return Fail(error, "unsupported BMP compression");
  if (f.top_down && (f.compression == kBmpRle4 || f.compression == kBmpRle8))
    return Fail(error, "a run-length coded BMP cannot be top-down");

  std::size_t after = kFileHeader + info_size;
  if (f.compression == kBmpBitFields) {
    const std::uint8_t* m = info + 40;
    // A 40-byte header is followed by the three masks. The larger headers carry the masks inside
    // themselves at offset 40.
    if (info_size == 40) {  // the masks follow the header
      if (after + 12 > available) return Fail(error, "the bit-field masks are past the end of the file");
      m = data + after;
      after += 12;
    }
    for (int i = 0; i < 3; ++i) f.masks[i] = U32(m + 4 * i);
  }
  if (info_size >= 56) f.alpha_mask = U32(info + 52);

  if (f.bits_per_pixel <= 8) {
    const std::uint32_t entries = 1u << f.bits_per_pixel;
    // A colour count of 0, or one larger than the depth allows, means a full table. With 8 bits
    // and 16 colours, 16 entries are read and the other 240 stay zero.
    const std::uint32_t stored = colours_used == 0 || colours_used > entries ? entries : colours_used;
    // The sum is computed in 64 bits so the product cannot overflow.
    if (after + std::uint64_t{stored} * 4 > available) return Fail(error, "the palette is longer than the file");
    f.palette.assign(entries, tagRGBQUAD{0, 0, 0, 0});
    for (std::uint32_t i = 0; i < stored; ++i) {
      const std::uint8_t* e = data + after + 4 * i;
      f.palette[i] = {e[0], e[1], e[2], e[3]};
    }
  }
  if (f.pixel_offset >= file_size) return Fail(error, "the pixel array's offset is past the end of the file");

  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12.
  const std::uint64_t stride = (std::uint64_t{f.width} * f.bits_per_pixel + 31) / 32 * 4;
  if (stride > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return Fail(error, "the BMP's rows are too long");
  // The limit applies to the decoded image at 4 bytes per pixel, computed in 64 bits.
  if (std::uint64_t{f.width} * 4 * f.height > kMaxImageBytes) return Fail(error, "the BMP image is too large");
  // The stride is negative for top-down images.
  f.stride = static_cast<std::int32_t>(stride) * (f.top_down ? -1 : 1);
  return true;
}

}  // namespace pdfcodec::bmpfile
