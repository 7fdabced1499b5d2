// The file and info headers of a BMP file, read and checked before the
// pixel array goes to BMPDecodeEx. Shared by pdfcodec and the BMP fuzz
// target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/fax/bmp_decode.h"

namespace pdfcodec::bmpfile {

// The most header bytes a file can have before its pixel array: the file
// header, a V5 info header, three masks and 256 palette entries.
inline constexpr std::size_t kMaxHeaderBytes = 14 + 124 + 12 + 256 * 4;
// The decoded image (4 bytes a pixel) must fit in this many bytes.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 30;

struct BmpFile {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool top_down = false;
  std::uint32_t bits_per_pixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t masks[3] = {};        // red, green, blue (bit fields only)
  std::uint32_t alpha_mask = 0;       // V4 and V5 headers
  std::vector<tagRGBQUAD> palette;    // 2^depth entries for 1, 4 and 8 bits
  std::uint64_t pixel_offset = 0;     // from the file's start
  std::int32_t stride = 0;            // signed as BMPDecodeEx takes it
};

// Parses the headers from the first `available` bytes of a file of
// `file_size` bytes. Returns false with a reason in *error for anything that
// is not a BMP this decoder can take: offsets or palettes past the end,
// sizes whose products overflow or exceed kMaxImageBytes, unknown headers.
bool ParseHeaders(const std::uint8_t* data, std::size_t available, std::uint64_t file_size, BmpFile& file,
                  std::string* error);

}  // namespace pdfcodec::bmpfile
