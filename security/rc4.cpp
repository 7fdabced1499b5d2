/*
 * RC4 stream cipher. Init resets both indices and runs the key schedule over the permutation.
 * Process XORs each byte with the next keystream byte and stores the indices back, so a message
 * split over several calls encrypts as one call would. The destructor wipes the object.
 */
#include "pdfcodecs/security/rc4.h"

#include <utility>

#include "security/wipe.h"

AAC::~AAC() { pdfcodecs::security::Wipe(this, sizeof *this); }

void AAC::Init(const void* key, unsigned int len) {
  for (int k = 0; k < 256; ++k) permutation_[k] = static_cast<unsigned char>(k);
  i_ = 0;
  j_ = 0;
  if (len == 0) return;
  // Indexing the key modulo its length is the same as repeating it over a
  // 256-byte key area.
  const unsigned char* bytes = static_cast<const unsigned char*>(key);
  // k runs only to 255, so key bytes past the 256th are never reached.
  const unsigned int used = len < 256 ? len : 256;
  std::uint8_t j = 0;
  for (unsigned int k = 0, kk = 0; k < 256; ++k) {
    j = static_cast<std::uint8_t>(j + permutation_[k] + bytes[kk]);
    std::swap(permutation_[k], permutation_[j]);
    if (++kk == used) kk = 0;
  }
}

void AAC::Process(const unsigned char* in, unsigned char* out, unsigned int len) {
  std::uint8_t i = i_, j = j_;
  unsigned char* s = permutation_;
  for (unsigned int k = 0; k < len; ++k) {
    i = static_cast<std::uint8_t>(i + 1);
    const unsigned char si = s[i];
    j = static_cast<std::uint8_t>(j + si);
    const unsigned char sj = s[j];
    s[i] = sj;
    s[j] = si;
    // Each input byte is read before out is written at the same index, so in and out may be one
    // buffer.
    out[k] = static_cast<unsigned char>(in[k] ^ s[static_cast<std::uint8_t>(si + sj)]);
  }
  i_ = i;
  j_ = j;
}
