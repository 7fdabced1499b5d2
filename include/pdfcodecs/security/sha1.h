// SHA-1 message digest (FIPS 180).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

// A running SHA-1 hash. Finish writes the digest and wipes the object; it
// must be given Init before it hashes again.
class PDFCODECS_API SHA1 : public MKAllocated {
 public:
  SHA1();
  SHA1(const SHA1&) = default;
  SHA1& operator=(const SHA1&) = default;
  ~SHA1();  // clears the state
  void Init();
  void Update(const void* data, std::uint32_t len);
  void Finish(unsigned char* const digest);
  static unsigned int GetHashSize() { return 20; }

 private:
  PDFCODECS_LOCAL void Transform(const unsigned char* block);

  std::uint32_t state_[5];      // H0 to H4
  std::uint32_t bit_count_low_;
  std::uint32_t bit_count_high_;
  unsigned char buffer_[64];    // the current, incomplete block
};
