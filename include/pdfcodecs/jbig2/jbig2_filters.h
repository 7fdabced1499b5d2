// JBIG2Decode (PDF /JBIG2Decode) over QKIO streams.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Decodes the first page (page number 1) of the embedded JBIG2 stream of
// length bytes at offset in input, after the global segments of the
// globals stream when it is given with a length other than 0. Writes the
// rows with 0 = black: with padded_rows, rows of ((width + 7) / 8 rounded
// up to 4) bytes in one write; otherwise (width + 7) / 8 bytes a row, one
// write per row. Width and height receive the page size. Returns 0, a
// stream failure, 0x820503e8 when out of memory, or 0x82050017 when there
// is no page, no page information or the page does not decode.
PDFCODECS_API QKRESULT JBIG2Decode(QKIO* output, QKIO* input, std::int64_t input_offset, std::int64_t input_length,
                                   QKIO* globals, std::int64_t globals_offset, std::int64_t globals_length,
                                   std::uint32_t& width, std::uint32_t& height, int padded_rows);

// Both encoders read height rows of (width + 7) / 8 bytes (0 = black) from
// position 0 of input and write one page as an embedded JBIG2 stream (page
// information, then the page's regions; no file header, no end-of-file
// segment). An input holding fewer rows than height writes nothing and
// returns the end-of-data code 0x820203ea. The fifth value is ignored.
//
// JBIG2Encode: mode 0 a generic region of the whole page, 1 of the box of
// the black pixels, 2 a symbol dictionary with a text region (a generic
// region when the page has no symbols). 0, a stream failure, -1 for another
// mode or an empty page, or 0x820503e8 when out of memory.
PDFCODECS_API QKRESULT JBIG2Encode(QKIO* output, QKIO* input, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t ignored, std::uint32_t mode);
// JBIG2Encode2, the streaming encoder: mode bit 0 codes the box of the
// black pixels; bit 1 (symbol coding) fails unless the page has no symbols.
// 0, a stream failure, 0x820403e8 when out of memory, or 0x82040017 when
// the page cannot be started or coded.
PDFCODECS_API QKRESULT JBIG2Encode2(QKIO* output, QKIO* input, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t ignored, std::uint32_t mode);
