// ASCIIHex filter functions (PDF /ASCIIHexDecode).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Writes count bytes from in at position as lines of 16 upper-case hex pairs,
// each followed by a space, lines ended by CR LF; the last line ends with a
// NUL byte, then ">" CR LF. A negative count gives 0x82050001.
PDFCODECS_API QKRESULT asciihex_encode(QKIO* out, QKIO* in, int count, std::int64_t position);

// Decodes count bytes of hex text from in at position, up to ">"; white
// space (NUL included) is skipped, other non-hex characters count as 0, an
// odd last digit is taken as if a 0 followed it. Output is written in blocks
// of up to 8192 bytes; whatever was decoded before a failure is written
// before it is returned. A negative count gives 0x82050001.
PDFCODECS_API QKRESULT ASCIIHEXDecode(QKIO* out, QKIO* in, int count, std::int64_t position);
