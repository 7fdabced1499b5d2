// LZW filter functions (PDF /LZWDecode).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Decodes count bytes of in from position (count -1: the whole stream's
// size). early_change 1 is the PDF default; a stream that starts 0x00 0x01
// is read least significant bit first with early change 0. Data without an
// end-of-data code is not an error. Results: 0, 0x82040017 (corrupt),
// 0x820403e8 (out of memory), 0x82050001 (other negative count) or the
// failing stream operation's code.
PDFCODECS_API QKRESULT LZWDecode(QKIO* out, QKIO* in, std::int64_t position, std::int64_t count,
                                 std::int32_t early_change);

// Encodes count bytes of in from position (count 0: the whole stream's size)
// most significant bit first with early change 1. Results as for LZWDecode.
PDFCODECS_API QKRESULT LZWEncode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);
