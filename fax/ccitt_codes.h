// The code words of ITU-T T.4 (also used by T.6) as (length, bits, value)
// entries, shared by the CCITT encoder and the decoder's code trees.
#pragma once

#include <array>
#include <cstdint>

namespace pdfcodecs::fax {

struct T4Code {
  std::uint8_t length;  // bits in the code word
  std::uint16_t bits;   // the code word, right-aligned
  std::int32_t value;   // run length, mode value or kEolValue
};

inline constexpr std::int32_t kEolValue = -1;
// Ten 0 bits and a 1: an EOL whose first 0 was taken as a tag bit.
inline constexpr std::int32_t kShortEolValue = -5;

// Per colour: entries 0..63 terminating codes, 64..103 make-up codes for
// 64..2560 (entries 91..103 are the extended make-up codes shared by both
// colours), 104 the EOL.
inline constexpr int kRunCodeCount = 105;
inline constexpr int kEolIndex = 104;
using RunCodeTable = std::array<T4Code, kRunCodeCount>;
extern const RunCodeTable kWhiteCodes;
extern const RunCodeTable kBlackCodes;

// Two-dimensional mode codes, indexed for the encoder: 0 horizontal, 1 pass,
// then the vertical codes by b1 - a1 + 5 (2 = VR3 ... 5 = V0 ... 8 = VL3).
// Each entry's value is the decoder's mode value.
inline constexpr int kHorizontalIndex = 0;
inline constexpr int kPassIndex = 1;
using ModeCodeTable = std::array<T4Code, 9>;
extern const ModeCodeTable kModeCodes;

// Decoder mode values (value - 5 is a vertical offset a1 - b1).
inline constexpr std::int32_t kModeHorizontal = 0;
inline constexpr std::int32_t kModePass = 1;
inline constexpr std::int32_t kModeV0 = 5;

}  // namespace pdfcodecs::fax
