// Box types and marker codes of JPEG 2000 (ISO/IEC 15444-1 / ITU-T T.800).
#pragma once

#include <cstdint>

namespace pdfcodecs::jpeg2000 {

constexpr std::uint32_t BoxType(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8 | static_cast<std::uint8_t>(d);
}

// Table I.2: box types.
inline constexpr std::uint32_t kBoxSignature = BoxType('j', 'P', ' ', ' ');
inline constexpr std::uint32_t kBoxHeader = BoxType('j', 'p', '2', 'h');
inline constexpr std::uint32_t kBoxImageHeader = BoxType('i', 'h', 'd', 'r');
inline constexpr std::uint32_t kBoxColour = BoxType('c', 'o', 'l', 'r');
inline constexpr std::uint32_t kBoxComponentMapping = BoxType('c', 'm', 'a', 'p');
inline constexpr std::uint32_t kBoxCodestream = BoxType('j', 'p', '2', 'c');

// I.4: the signature box is 12 bytes, its content 0x0D0A870A.
inline constexpr std::uint32_t kSignatureBoxLength = 12;

// Table I.9: methods of the colr box; Table I.10: enumerated colour spaces.
inline constexpr std::uint8_t kColourEnumerated = 1;
inline constexpr std::uint8_t kColourRestrictedIcc = 2;
inline constexpr std::uint32_t kSpaceSrgb = 16;
inline constexpr std::uint32_t kSpaceGrey = 17;
inline constexpr std::uint32_t kSpaceSycc = 18;

// Table A.2: delimiting and fixed information markers.
inline constexpr std::uint16_t kMarkerSoc = 0xFF4F;
inline constexpr std::uint16_t kMarkerSiz = 0xFF51;
// A.4.2: a tile-part is at least an SOT marker segment (12 bytes) and SOD.
inline constexpr std::uint32_t kMinTilePartBytes = 14;
// A.5.1: Csiz is 1..16384; Ssiz holds precision - 1 (1..38 bits) and the
// sign in its top bit.
inline constexpr std::uint32_t kMaxComponents = 16384;
inline constexpr std::uint8_t kSsizDepthMask = 0x7F;
inline constexpr std::uint32_t kSizFixedLength = 38;  // Lsiz = 38 + 3 * Csiz

}  // namespace pdfcodecs::jpeg2000
