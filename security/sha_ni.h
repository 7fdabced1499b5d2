// SHA-1 and SHA-256 block compression with the processor's SHA extensions:
// the hardware path behind SHA1 and SHA256, taken when
// security/cpu_dispatch.h says so. Same contract as their portable
// compression: the chaining values are updated by count 64-byte blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::security::shani {

void Sha1Compress(std::uint32_t (&state)[5], const unsigned char* blocks, std::size_t count);
void Sha256Compress(std::uint32_t (&state)[8], const unsigned char* blocks, std::size_t count);

}  // namespace pdfcodecs::security::shani
