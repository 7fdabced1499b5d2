/*
 * Provides small string helpers that treat null as empty, narrow UTF-16 code units to single
 * bytes, and format integers in base 8, 10 or 16.
 */
#include "pdfcodecs/platform/text.h"

#include <cstring>

int QKStrLenA(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int QKStrLenW(const char16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// Code units below 0x100 are copied as they are, and all others become '?'. At most capacity bytes
// are written, with no terminator added, and the full source length is returned so that a caller
// can spot truncation.
std::size_t QKWideToNarrow(const char16_t* text, long n, char* out, std::size_t capacity) {
  std::size_t length = n < 0 ? static_cast<std::size_t>(QKStrLenW(text)) : static_cast<std::size_t>(n);
  if (!text) length = 0;
  for (std::size_t i = 0; i < length && i < capacity; ++i)
    out[i] = text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
  return length;
}

int QKFormatInteger(std::uint64_t magnitude, bool negative, unsigned base, bool upper, char* out) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Any base other than 8 or 16 means decimal.
  if (base != 8 && base != 16) base = 10;
  // A 64-bit value needs at most 22 octal digits, so 24 is enough; out must hold a sign, the
  // digits and a NUL.
  char reversed[24];
  int n = 0;
  // The do-while emits "0" for zero; 255 in base 16 yields "ff".
  do {
    reversed[n++] = digits[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  int length = 0;
  if (negative) out[length++] = '-';
  while (n) out[length++] = reversed[--n];
  out[length] = '\0';
  return length;
}
