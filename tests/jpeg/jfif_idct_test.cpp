// The AVX2 inverse DCT gives exactly the portable transform's bytes.
#include "jpeg/jfif/jfif_idct.h"
#include "jpeg/jfif/jfif_interleave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>

namespace {

using namespace pdfcodecs::jfif;

TEST(JfifIdct, Avx2MatchesPortableOnRandomBlocks) {
  if (!CpuHasAvx2()) GTEST_SKIP() << "this CPU has no AVX2";
  std::mt19937 random(7);
  for (int trial = 0; trial < 20000; ++trial) {
    std::uint16_t quant[64];
    // Every tenth trial (trial % 10 == 9) draws quantizer values up to 65535 instead of 255, so
    // much larger dequantized products are exercised too.
    const bool sixteen_bit = trial % 10 == 9;
    for (auto& q : quant) q = static_cast<std::uint16_t>(1 + random() % (sixteen_bit ? 65535 : 255));
    DequantTable table;
    table.Build(quant);
    // Tables whose below_2_31 flag is false are skipped: the two transforms are only compared on
    // tables that set it.
    if (!table.below_2_31) continue;
    std::int16_t block[64] = {};
    // Sparse low-frequency blocks like real data, and dense extreme ones.
    const int kind = trial % 4;
    for (int i = 0; i < 64; ++i) {
      // Kind 0 fills at most positions 0..10, kinds 0 to 2 keep about one position in three, and
      // kind 3 fills all 64 positions.
      if (kind == 0 && i > 10) break;
      // Values fall in [-range/2, range/2), so kind 2 gives -1024..1023 and kind 3 spans the whole
      // int16 range.
      const int range = kind == 3 ? 65536 : kind == 2 ? 2048 : 64;
      if (kind != 3 && random() % 3) continue;
      block[i] = static_cast<std::int16_t>(static_cast<int>(random() % range) - range / 2);
    }
    // A stride of 9 is one byte wider than a row, so each row must be written at its own offset;
    // the ninth byte of each row is never compared.
    std::uint8_t portable[8 * 9], avx2[8 * 9];
    InverseDctPortable(block, table, portable, 9);
    InverseDctAvx2(block, table, avx2, 9);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col)
        ASSERT_EQ(avx2[row * 9 + col], portable[row * 9 + col]) << "trial " << trial << " at " << row << "," << col;
  }
}

}  // namespace

namespace {

TEST(JfifInterleave, Ssse3MatchesPortable) {
  if (!pdfcodecs::jfif::CpuHasSsse3()) GTEST_SKIP() << "this CPU has no SSSE3";
  std::mt19937 random(3);
  std::uint8_t y[80], cb[48], cr[48];
  for (auto& v : y) v = static_cast<std::uint8_t>(random());
  for (auto& v : cb) v = static_cast<std::uint8_t>(random());
  for (auto& v : cr) v = static_cast<std::uint8_t>(random());
  // Widths below, at and above multiples of 16, up to 80, the length of y; 240 bytes hold 3 per
  // pixel at width 80, and comparing all 240 also covers bytes past width * 3.
  for (std::uint32_t width : {1u, 15u, 16u, 17u, 33u, 64u, 80u}) {
    std::uint8_t portable[240] = {}, fast[240] = {};
    pdfcodecs::jfif::InterleaveHalfChromaPortable(y, cb, cr, portable, width);
    pdfcodecs::jfif::InterleaveHalfChroma(y, cb, cr, fast, width);
    EXPECT_TRUE(std::equal(portable, portable + 240, fast)) << width;
  }
}

}  // namespace
