/*
 * Owns a heap copy of a string together with its length, always followed by a NUL byte. Every
 * change allocates or reallocates through the MK allocator, and a failed allocation leaves the old
 * text in place.
 */
#include "pdfcodecs/platform/dstring.h"

#include <cstring>

#include "pdfcodecs/platform/text.h"
#include "source_within.h"

DString::DString(const DString& other) { Assign(other.c_str(), static_cast<long>(other.length_)); }

DString& DString::operator=(const DString& other) {
  if (this != &other) Assign(other.c_str(), static_cast<long>(other.length_));
  return *this;
}

DString::~DString() { MKfree(data_); }

void DString::Clear() {
  MKfree(data_);
  data_ = nullptr;
  length_ = 0;
}

// A negative n takes the length from QKStrLenA, which gives zero for null. The copy is made before
// the old buffer is freed, so assigning from this string's own text works.
QKRESULT DString::Assign(const char* text, long n) {
  std::size_t length = n < 0 ? static_cast<std::size_t>(QKStrLenA(text)) : static_cast<std::size_t>(n);
  auto* copy = static_cast<char*>(MKallocI(length + 1, 0xFF));
  if (!copy) return pdfcodecs::platform::rc::kOutOfMemory;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  MKfree(data_);
  data_ = copy;
  length_ = length;
  return 0;
}

QKRESULT DString::Append(const char* text, long n) {
  std::size_t extra = n < 0 ? static_cast<std::size_t>(QKStrLenA(text)) : static_cast<std::size_t>(n);
  // An empty append returns without touching the buffer.
  if (extra == 0) return 0;
  const pdfcodecs::platform::SourceWithin source(text, data_, length_ + 1);  // may be our own text
  // If reallocation fails, data_ stays valid and the string is unchanged.
  auto* grown = static_cast<char*>(MKreallocI(data_, length_ + extra + 1, 0));
  if (!grown) return pdfcodecs::platform::rc::kOutOfMemory;
  // memmove, since the relocated source can lie in the same buffer as the destination.
  std::memmove(grown + length_, source.After(grown), extra);
  length_ += extra;
  grown[length_] = '\0';
  data_ = grown;
  return 0;
}
