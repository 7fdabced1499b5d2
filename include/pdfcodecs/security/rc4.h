// RC4 stream cipher.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

// The key stream continues from one Process call to the next; Init re-keys.
class PDFCODECS_API AAC : public MKAllocated {
 public:
  AAC() = default;  // state undefined until Init
  AAC(const AAC&) = default;
  AAC& operator=(const AAC&) = default;
  ~AAC();  // clears the key stream state
  // Key schedule with len key bytes; only the first 256 matter. A zero
  // length leaves the identity permutation.
  void Init(const void* key, unsigned int len);
  // XORs len bytes of key stream onto in and writes them to out (which may
  // equal in).
  void Process(const unsigned char* in, unsigned char* out, unsigned int len);

 private:
  unsigned char permutation_[256];
  std::uint8_t i_;
  std::uint8_t j_;
};
