// RunLength filter functions (PDF /RunLengthDecode).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Encodes count bytes of in from position as runs: a literal run is a length
// byte L (0..127) and L + 1 bytes, a repeat run is 257 - n and the byte
// (n = 2..128); two equal neighbours always start a repeat run. Ends with
// 0x80. A count below 1 gives 0x82050001 before the input is touched.
PDFCODECS_API QKRESULT rle_encode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);

// Decodes runs from count bytes of in at position up to the end-of-data byte
// 0x80 or the end of the count. A run cut off by the count gives 0x82050017;
// the runs before it stay written. A count of 0 or less writes nothing.
PDFCODECS_API QKRESULT rle_decode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);
