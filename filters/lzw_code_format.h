// The LZW code format of PDF and TIFF that both LZW implementations
// (LZW_base/LZWControl and LZW_Decoder/LZW_Encoder) read and write.
#pragma once

#include <cstdint>

namespace pdfcodecs::lzw {

inline constexpr std::uint32_t kClearCode = 256;
inline constexpr std::uint32_t kEndCode = 257;
inline constexpr std::uint32_t kFirstFree = 258;  // the first code a table entry gets
inline constexpr std::uint32_t kNarrowestCode = 9;
inline constexpr std::uint32_t kWidestCode = 12;
inline constexpr std::uint32_t kCodeCount = 1u << kWidestCode;

}  // namespace pdfcodecs::lzw
