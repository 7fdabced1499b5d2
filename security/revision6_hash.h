// The iterated password hash of AES-256 revision 6 (ISO 32000-2): rounds of
// AES-128-CBC over the password, the last hash and the user entry repeated
// 64 times, each hashed with SHA-256, -384 or -512 as the cipher text
// decides, until at least 64 rounds have run and the last cipher byte says
// stop.
#pragma once

#include <cstdint>

namespace pdfcodecs::security {

// password: len bytes (null = empty; the caller cuts it to 127). salt: 8
// bytes. u: the 48 bytes of U for the owner's hashes, null for the user's.
void Revision6Hash(const char* password, std::uint32_t len, const unsigned char* salt, const unsigned char* u,
                   unsigned char (&out)[32]);

}  // namespace pdfcodecs::security
