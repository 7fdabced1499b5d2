// MD5 message digest (RFC 1321).
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

// A running MD5 hash. Get() reports the digest of everything fed so far
// without ending the message, so Update and Get may alternate freely.
// Copying duplicates the whole state: a partly fed hash can be continued twice.
class PDFCODECS_API AAD : public MKAllocated {
 public:
  AAD();
  AAD(const AAD&) = default;
  AAD& operator=(const AAD&) = default;
  ~AAD();  // clears the state
  void Init();
  void Update(const void* data, unsigned int len);
  // The 16-byte digest, held in this object until the next Get.
  const unsigned char* Get();
  static unsigned int GetHashSize() { return 16; }

 protected:
  PDFCODECS_LOCAL void Transform(const unsigned char* block);
  // Pads a copy of the message end and writes the digest field.
  PDFCODECS_LOCAL void Finalize();
  PDFCODECS_LOCAL static std::uint32_t RotateLeft(std::uint32_t x, int n);
  // One step of round 1 to 4: a = b + rotl(a + F(b,c,d) + x + t, s).
  PDFCODECS_LOCAL static void _FF_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                   std::uint32_t x, int s, std::uint32_t t);
  PDFCODECS_LOCAL static void _GG_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                   std::uint32_t x, int s, std::uint32_t t);
  PDFCODECS_LOCAL static void _HH_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                   std::uint32_t x, int s, std::uint32_t t);
  PDFCODECS_LOCAL static void _II_(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                                   std::uint32_t x, int s, std::uint32_t t);

 private:
  unsigned char buffer_[64];  // the current, incomplete block
  std::uint64_t bit_count_;   // message bits fed so far
  std::uint32_t state_[4];    // chaining values A, B, C, D
  unsigned char digest_[16];  // result of the last Get
};
