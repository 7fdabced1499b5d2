// DCT (JPEG) filter functions over QKIO streams. Output stream first, input
// second; the 64-bit argument is a start offset in the input.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/jpeg/jpeg_color_space.h"
#include "pdfcodecs/platform/qkio.h"

// Encodes height rows read from in (from position 0) as a baseline JPEG with
// all tables: components 1 = grey rows of width bytes, any other value = RGB
// rows of 3 * width bytes (R, G, B). Returns 0x02050000; 0x82050005 when the
// library refuses the image; a stream's code when reading rows or writing
// the result fails.
PDFCODECS_API QKRESULT DCT_Encode(QKIO* out, QKIO* in, std::uint32_t width, std::uint32_t height,
                                  unsigned char components, unsigned char quality);

// Decodes the JPEG at position into rows of width * components bytes in the
// given colour space (RGB as B, G, R; 12-bit samples as their high 8 bits).
// 0x02050000; 0x82050002 (no header), 0x82050005 (bad data), 0x820503e8 (out
// of memory) or a stream's code (seek, read or write failure). Data that end
// early complete the image from what was read.
PDFCODECS_API QKRESULT DCT_DecodeImage(QKIO* out, QKIO* in, std::int64_t position,
                                       JPEG_COLOR_SPACE space);

// Reads the header of the JPEG at position: size, components, precision (8
// or 12) and the colour space libjpeg infers. 0, 0x82050002 (outputs then
// unchanged), 0x820503e8, or the seek's code.
PDFCODECS_API QKRESULT DCT_GetStreamInfo(QKIO* in, std::int64_t position, std::uint32_t& width,
                                         std::uint32_t& height, std::uint32_t& components,
                                         std::uint32_t& bits, JPEG_COLOR_SPACE& space);

// Decodes the JPEG at in's current position. mode 0: grey 1 byte, RGB as
// B, G, R, CMYK 4 bytes per pixel (YCbCr is not delivered in this mode);
// other modes: grey 1 byte, everything else R, G, B with CMYK/YCCK turned
// into RGB by s*K/255. 1 when the whole image was written, else 0.
PDFCODECS_API int DCDDecode(QKIO* out, QKIO* in, int mode);
