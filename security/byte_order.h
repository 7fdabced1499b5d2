// Loads and stores of 32-bit words in a fixed byte order, and rotations:
// the only place the hashes and ciphers turn bytes into words.
#pragma once

#include <cstdint>

namespace pdfcodecs::security {

// Byte 0 is most significant: bytes 01 02 03 04 load as 0x01020304.
inline std::uint32_t LoadBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void StoreBigEndian32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Byte 0 is least significant: the same bytes load as 0x04030201.
inline std::uint32_t LoadLittleEndian32(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

inline void StoreLittleEndian32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Stores the high word first, giving eight bytes in big-endian order overall.
inline void StoreBigEndian64(unsigned char* p, std::uint64_t v) {
  StoreBigEndian32(p, static_cast<std::uint32_t>(v >> 32));
  StoreBigEndian32(p + 4, static_cast<std::uint32_t>(v));
}

// Stores the low word first, giving eight bytes in little-endian order overall; MD5 stores its bit
// count this way.
inline void StoreLittleEndian64(unsigned char* p, std::uint64_t v) {
  StoreLittleEndian32(p, static_cast<std::uint32_t>(v));
  StoreLittleEndian32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The & 31 makes the opposite shift 0 rather than 32 when n is 0, so rotating by 0 returns x. n
// must stay below 32, since shifting a 32-bit value by 32 is undefined.
constexpr std::uint32_t Rotl32(std::uint32_t x, int n) { return (x << n) | (x >> ((32 - n) & 31)); }
constexpr std::uint32_t Rotr32(std::uint32_t x, int n) { return (x >> n) | (x << ((32 - n) & 31)); }

}  // namespace pdfcodecs::security
