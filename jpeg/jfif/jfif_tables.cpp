/*
 * Builds, on first use, the process-wide tables every decoder reads: a clamp table for sample
 * values, the Annex K default quantisation tables, and a two-code default DC Huffman table.
 */
#include "jpeg/jfif/jfif_tables.h"

#include <cstring>

namespace pdfcodecs::jfif {

const std::uint8_t kNaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

const std::uint32_t kAanScale[8] = {0x10000, 0x16315, 0x14E7B, 0x12D06, 0x10000, 0xC923, 0x8A8C, 0x46A1};

namespace {

// T.81 Table K.1, natural order.
constexpr std::uint16_t kLuminanceQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// T.81 Table K.2, natural order.
constexpr std::uint16_t kChrominanceQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

struct Storage {
  // The clamp table has five runs: 256 zeros, the identity 0..255, 384 bytes of 255, 384 zeros,
  // and the identity 0..127.
  std::uint8_t range[256 + 256 + 384 + 384 + 128];
  HuffmanSpec dc;
  SharedTables tables;

  Storage() {
    std::uint8_t* p = range;
    std::memset(p, 0, 256);
    p += 256;
    for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
    std::memset(p + 256, 255, 384);
    std::memset(p + 256 + 384, 0, 384);
    for (int i = 0; i < 128; ++i) p[256 + 384 + 384 + i] = static_cast<std::uint8_t>(i);
    // The table is zeroed first so that counts for lengths 3..16 are zero.
    std::memset(&dc, 0, sizeof dc);
    dc.counts[0] = 1;  // "0" -> category 0
    dc.counts[1] = 1;  // "10" -> category 1
    dc.values[0] = 0;
    dc.values[1] = 1;
    dc.total = 2;
    // range_limit sits 128 bytes into the identity run. Index 0 gives 128. Indices 128..511 give
    // 255, and 512..895 give 0. Indices 896..1023 give 0..127, so index 1023 (a masked -1) yields
    // 127.
    tables.range_limit = p + 128;
    tables.default_quant[0] = kLuminanceQuant;
    tables.default_quant[1] = kChrominanceQuant;
    tables.default_dc = &dc;
  }
};

}  // namespace

const SharedTables& Shared() {
  // A function-local static is built exactly once even when two threads
  // reach it together.
  static const Storage storage;
  return storage.tables;
}

}  // namespace pdfcodecs::jfif
