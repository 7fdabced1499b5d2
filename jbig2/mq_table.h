// The probability estimation table of the MQ coder (T.88 Table E.1, 47
// rows). A context is one byte: bit 7 the more probable symbol, bits 0-6
// the row index. Each row carries the byte values a context is XOR-ed
// with after an MPS and after an LPS (the LPS value flips the MPS bit
// where the table's SWITCH is 1).
#pragma once

#include <cstdint>

struct Jbig2MqRow {
  std::uint16_t qe;
  std::uint8_t mps_xor;
  std::uint8_t lps_xor;
};

extern const Jbig2MqRow kJbig2MqTable[47];
