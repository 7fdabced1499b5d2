// ASCII85 filter functions (PDF /ASCII85Decode).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Writes count bytes from in at position as base-85 text ("z" for zero
// groups), lines of 45 to 49 characters ended by CR LF, then "~>" CR LF.
// A count of 0 or less writes only the terminator.
PDFCODECS_API QKRESULT ascii85_encode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);

// Decodes base-85 text up to "~". Returns 0x820203ea when the count runs out
// before "~"; the groups decoded until then stay written, and a last partial
// group of n characters gives its n - 1 bytes, as before "~". Output is
// written in blocks of up to 8192 bytes; whatever was decoded before a
// failure is written before it is returned. The count is taken as unsigned.
PDFCODECS_API QKRESULT ASCII85Decode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);
