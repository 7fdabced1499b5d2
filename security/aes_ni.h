// AES with the processor's AES-NI instructions: the hardware path behind
// AAE, taken when security/cpu_dispatch.h says so. Round keys come from
// AAE's own key expansion, stored as bytes (FIPS-197 order), rounds + 1 of
// them: the encryption schedule, or the decryption schedule of the
// equivalent inverse cipher, which is the form AESDEC wants.
#pragma once

#include <cstddef>

namespace pdfcodecs::security::aesni {

void Encrypt(const unsigned char* keys, int rounds, const unsigned char* in, unsigned char* out, std::size_t blocks);
void Decrypt(const unsigned char* keys, int rounds, const unsigned char* in, unsigned char* out, std::size_t blocks);
// vector: the 16-byte chaining vector, updated. out may equal in.
void CbcEncrypt(const unsigned char* keys, int rounds, unsigned char* vector, const unsigned char* in,
                unsigned char* out, std::size_t blocks);
void CbcDecrypt(const unsigned char* keys, int rounds, unsigned char* vector, const unsigned char* in,
                unsigned char* out, std::size_t blocks);

}  // namespace pdfcodecs::security::aesni
