// JPX (JPEG 2000) filter functions over QKIO streams.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/jpeg/jpeg_color_space.h"
#include "pdfcodecs/platform/qkio.h"

// Reads the header of the JP2 file or code stream at offset: width, height,
// components, bits per component and JPEG_CS_GRAYSCALE (one component) or
// JPEG_CS_RGB. Returns 0, the input's seek failure, or 0x82050002.
PDFCODECS_API QKRESULT J2K_GetStreamInfo(QKIO* in, std::int64_t offset, std::uint32_t& width,
                                         std::uint32_t& height, std::uint32_t& components,
                                         std::uint32_t& bits, JPEG_COLOR_SPACE& color_space);

// Decodes the JPEG 2000 data at offset to out: grey rows of one byte a pixel
// (1-bit images packed, first pixel in the top bit) or B,G,R pixels. Reports
// the header's width, height and components. Returns 0x02050000 or a failure.
PDFCODECS_API QKRESULT J2K_Decode(QKIO* out, QKIO* in, std::uint32_t* width, std::uint32_t* height,
                                  std::uint8_t* components, std::int64_t offset);

// Encodes width x height pixels of components bytes (B,G,R for three) read
// from the start of in as a raw code stream of about rate percent of the raw
// size (rate 0: lossless, no target). Returns 0x02050000 or a failure code.
PDFCODECS_API QKRESULT J2K_Encode(QKIO* out, QKIO* in, std::uint32_t width, std::uint32_t height,
                                  std::uint8_t components, std::uint8_t rate);
