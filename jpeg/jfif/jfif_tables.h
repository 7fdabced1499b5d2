// Constants of the JPEG standard and the process-wide tables the JFIF
// decoder shares between all its objects.
#pragma once

#include <cstdint>

namespace pdfcodecs::jfif {

// Natural (row-major) position of each zigzag index, followed by 16
// entries of 63 so that a corrupt run length cannot index past a block.
extern const std::uint8_t kNaturalOrder[64 + 16];

// Scaled-DCT factors s(k) = cos(k*pi/16) * sqrt(2) (s(0) = 1), 16.16.
extern const std::uint32_t kAanScale[8];

// A Huffman table as DHT carries it: code counts per length 1..16 and
// the values in code order.
struct HuffmanSpec {
  std::uint8_t counts[16];
  std::uint8_t values[256];
  std::uint32_t total;
};

// Built once per process (safe across threads) and only read afterwards.
struct SharedTables {
  // Index with (value >> 3) & 0x3FF: adds 128 and clamps to 0..255, the
  // upper half of the index range wrapping negative values to 0.
  const std::uint8_t* range_limit;
  // ITU-T T.81 Annex K tables K.1 (luminance) and K.2 (chrominance), in
  // natural order.
  const std::uint16_t* default_quant[2];
  // The DC table used when a scan names one that was never defined: code
  // 0 for category 0 and code 10 for category 1.
  const HuffmanSpec* default_dc;
};
const SharedTables& Shared();

}  // namespace pdfcodecs::jfif
