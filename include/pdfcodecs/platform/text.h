// Text helpers the codecs need from the host system: string lengths,
// UTF-16 to single-byte conversion and integer printing.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/platform_export.h"

// Length of a NUL-terminated string; 0 for null.
PDFC_PLATFORM_API int QKStrLenA(const char* text);
PDFC_PLATFORM_API int QKStrLenW(const char16_t* text);

// Converts n UTF-16 units (n < 0: up to the terminator, not included) to the
// single-byte code page: code points below 256 map to themselves (Latin-1),
// everything else to '?'. Writes at most capacity bytes and returns the
// number of bytes the whole conversion needs.
PDFC_PLATFORM_API std::size_t QKWideToNarrow(const char16_t* text, long n, char* out,
                                             std::size_t capacity);

// Prints the value in decimal (or lower/upper-case hexadecimal for base 16,
// octal for base 8) into out, terminated. out
// must hold 24 bytes. Returns the length written, sign included.
PDFC_PLATFORM_API int QKFormatInteger(std::uint64_t magnitude, bool negative, unsigned base,
                                      bool upper, char* out);
