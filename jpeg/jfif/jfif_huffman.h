// A Huffman decoding table built from a DHT table: canonical codes by
// length, and an 8-bit look-ahead that resolves codes of up to 8 bits in one
// step.
#pragma once

#include <cstdint>

#include "jpeg/jfif/jfif_tables.h"

namespace pdfcodecs::jfif {

struct HuffmanDecoder {
  // Per code length 1..16 (index 0 unused; 17 is a sentinel): the first
  // code, the index of its value, and the largest code (-1: none).
  std::int32_t first_code[18];
  std::int32_t first_index[18];
  std::int32_t max_code[18];
  std::uint32_t count;
  std::uint8_t values[256];
  // Indexed by the next 8 bits: code length in the low byte (0 when the
  // code is longer than 8 bits or does not exist), value in the next.
  std::uint16_t lookahead[256];

  // Codes that would not fit their length (an over-full table) are left
  // out, so that no code indexes past the tables.
  void Build(const HuffmanSpec& definition);
};

}  // namespace pdfcodecs::jfif
