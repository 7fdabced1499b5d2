// AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, in ECB and
// CBC mode. Lengths count whole 16-byte blocks; nothing is padded.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

class PDFCODECS_API AAE : public MKAllocated {
 public:
  AAE();
  AAE(const AAE&) = default;
  AAE& operator=(const AAE&) = default;
  ~AAE();  // clears the key schedules

  // keyBits: 128, 192 or 256. Returns 0, or -1 (and keeps any earlier key)
  // for another length.
  std::int32_t SetKey(const void* key, unsigned int keyBits);
  // The CBC chaining vector; SetKey never resets it.
  void Set_CBC_Vector(const unsigned char* iv);
  // ECB: blocks independent 16-byte blocks; out may equal in.
  void Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const;
  void Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const;
  // CBC, chaining through the stored vector from call to call; out may equal in.
  void CBC_Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks);
  void CBC_Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks);

 protected:
  // One full table-driven round; advances roundKey by one round key first.
  PDFCODECS_LOCAL void ForwardROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const;
  PDFCODECS_LOCAL void ReverseROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const;
  PDFCODECS_LOCAL void EncryptBlock(const unsigned char* in, unsigned char* out) const;
  PDFCODECS_LOCAL void DecryptBlock(const unsigned char* in, unsigned char* out) const;

 private:
  static constexpr int kMaxRoundKeys = 15;

  unsigned char vector_[16];                       // CBC chaining vector
  std::uint32_t encryption_[kMaxRoundKeys * 4];    // round keys, FIPS-197 5.2
  std::uint32_t decryption_[kMaxRoundKeys * 4];    // equivalent inverse cipher, FIPS-197 5.3.5
  std::int32_t rounds_;                            // 10, 12 or 14; 0 before the first key
  // Nonzero: SetKey chose AES-NI, and both schedules hold their words as
  // bytes in FIPS-197 order, the form those instructions load.
  std::int32_t hardware_;
};
