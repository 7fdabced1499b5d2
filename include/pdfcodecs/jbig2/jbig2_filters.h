// JBIG2Decode (PDF /JBIG2Decode) over QKIO streams.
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
