// Decoding of a Windows bitmap's pixel array (BMP/DIB) whose headers the
// caller has parsed: depth, size, stride, compression, masks and palette
// come in as arguments.
//
//   BMPDecode / BMPDecodeSized  memory to memory, rows in source order
//   BMPDecodeEx                 a QKIO stream into a DFrameBuffer, top row
//                               first in the frame, with progress ticks
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/callback.h"
#include "pdfcodecs/platform/frame_buffer.h"
#include "pdfcodecs/platform/qkio.h"

// A palette entry as BMP files store it.
struct tagRGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

// Compression values of the BMP format.
inline constexpr std::uint32_t kBmpUncompressed = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpBitFields = 3;

// BMPDecodeEx options: bit 0 expands to 32-bit pixels, bits 24..31 are the
// fourth byte of every expanded pixel.
inline constexpr std::uint32_t kBmpExpandTo32 = 0x1;
constexpr std::uint32_t BmpAlphaOption(std::uint8_t alpha) { return std::uint32_t{alpha} << 24; }

// Decodes height rows of the pixel array at src into dst. Output rows keep
// the source order and are padded to 4 bytes: 1 bit rows as they are,
// 4 and 8 bits one index byte a pixel, 16, 24 and 32 bits blue, green, red.
// Uncompressed row k is read at src + k * srcStride; the run-length forms
// read src as one stream. masks (red, green, blue) apply with compression 3.
// Returns 0, or -1 for a depth or compression it does not handle.
//
// The caller guarantees dst holds height output rows and src the rows (or,
// run-length coded, at most BmpRunLengthBound(width, height) bytes or an
// end-of-bitmap code before that). Callers that know their buffers' sizes
// should call BMPDecodeSized, which never goes past either.
PDFCODECS_API std::int32_t BMPDecode(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                                     const unsigned char* src, std::int32_t srcStride, unsigned char* dst,
                                     std::uint32_t compression, const std::uint32_t* masks);

// BMPDecode within [src, src + srcSize) and [dst, dst + dstSize): rows and
// run-length codes past the source's end are not read (decoding stops there)
// and pixels past the destination's end are not written.
PDFCODECS_API std::int32_t BMPDecodeSized(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                                          const unsigned char* src, std::size_t srcSize, std::int32_t srcStride,
                                          unsigned char* dst, std::size_t dstSize, std::uint32_t compression,
                                          const std::uint32_t* masks);

// The bytes BMPDecode's output rows take for an image: height times the
// output stride of the depth.
PDFCODECS_API std::uint64_t BmpDecodedSize(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height);
// The longest run-length stream a width x height image can need: two bytes
// a pixel (runs of one), an end of line a row and the end of the bitmap.
PDFCODECS_API std::uint64_t BmpRunLengthBound(std::uint32_t width, std::uint32_t height);

// Decodes the pixel array that starts at in's current position into frame,
// locking each image row, filling and unlocking it, and ticking progress
// once a row. stride is the distance between rows in the stream: positive
// for bottom-up files, negative for top-down ones. palette (1, 4 and 8 bits)
// holds 2^bitsPerPixel entries or is null. Returns 0 when the rows were
// delivered (or the frame buffer refused one), the stream's failure code in
// the paths that copy rows unchanged (0x820203ea when the data ends early),
// or -1 for an unsupported depth or compression or a failed allocation.
PDFCODECS_API std::int32_t BMPDecodeEx(std::uint32_t bitsPerPixel, std::uint32_t width, std::uint32_t height,
                                       QKIO* in, std::int32_t stride, DFrameBuffer* frame,
                                       std::uint32_t compression, const std::uint32_t* masks, DCallback& progress,
                                       std::uint32_t options, tagRGBQUAD* palette);
