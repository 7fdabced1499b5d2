// T.88 Table E.1, rows as (Qe, NMPS, NLPS, SWITCH), stored as XOR values.
#include "jbig2/mq_table.h"

namespace {
// Storing index ^ nmps lets a context byte reach its next row with one XOR: row 5 gives mps_xor 5
// ^ 38 = 35, and context 0x85 XOR 0x23 is 0xA6, row 38 with the MPS bit kept. flip adds bit 7 to
// the LPS value, so that XOR also swaps the more probable symbol: for row 0, 0x00 XOR 0x81 is
// 0x81.
constexpr Jbig2MqRow Row(std::uint16_t qe, std::uint8_t index, std::uint8_t nmps, std::uint8_t nlps, bool flip) {
  return {qe, static_cast<std::uint8_t>(index ^ nmps), static_cast<std::uint8_t>((index ^ nlps) | (flip ? 0x80 : 0))};
}
}  // namespace

// Row 46 maps to itself on both paths, so both its XOR values are 0 and a context there never
// moves.
const Jbig2MqRow kJbig2MqTable[47] = {
    Row(0x5601, 0, 1, 1, true),     Row(0x3401, 1, 2, 6, false),    Row(0x1801, 2, 3, 9, false),
    Row(0x0AC1, 3, 4, 12, false),   Row(0x0521, 4, 5, 29, false),   Row(0x0221, 5, 38, 33, false),
    Row(0x5601, 6, 7, 6, true),     Row(0x5401, 7, 8, 14, false),   Row(0x4801, 8, 9, 14, false),
    Row(0x3801, 9, 10, 14, false),  Row(0x3001, 10, 11, 17, false), Row(0x2401, 11, 12, 18, false),
    Row(0x1C01, 12, 13, 20, false), Row(0x1601, 13, 29, 21, false), Row(0x5601, 14, 15, 14, true),
    Row(0x5401, 15, 16, 14, false), Row(0x5101, 16, 17, 15, false), Row(0x4801, 17, 18, 16, false),
    Row(0x3801, 18, 19, 17, false), Row(0x3401, 19, 20, 18, false), Row(0x3001, 20, 21, 19, false),
    Row(0x2801, 21, 22, 19, false), Row(0x2401, 22, 23, 20, false), Row(0x2201, 23, 24, 21, false),
    Row(0x1C01, 24, 25, 22, false), Row(0x1801, 25, 26, 23, false), Row(0x1601, 26, 27, 24, false),
    Row(0x1401, 27, 28, 25, false), Row(0x1201, 28, 29, 26, false), Row(0x1101, 29, 30, 27, false),
    Row(0x0AC1, 30, 31, 28, false), Row(0x09C1, 31, 32, 29, false), Row(0x08A1, 32, 33, 30, false),
    Row(0x0521, 33, 34, 31, false), Row(0x0441, 34, 35, 32, false), Row(0x02A1, 35, 36, 33, false),
    Row(0x0221, 36, 37, 34, false), Row(0x0141, 37, 38, 35, false), Row(0x0111, 38, 39, 36, false),
    Row(0x0085, 39, 40, 37, false), Row(0x0049, 40, 41, 38, false), Row(0x0025, 41, 42, 39, false),
    Row(0x0015, 42, 43, 40, false), Row(0x0009, 43, 44, 41, false), Row(0x0005, 44, 45, 42, false),
    Row(0x0001, 45, 45, 43, false), Row(0x5601, 46, 46, 46, false),
};
