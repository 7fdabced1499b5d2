// pdfcodec's PNM header reader and writer.
#include "pnm.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

TEST(Pnm, HeadersParseAndPrint) {
  struct Case {
    std::string text;
    bool ok;
    char kind;
    std::uint32_t width, height, maxval;
    std::size_t row_bytes;
  };
  // row_bytes follows the kind: P4 packs one bit per pixel, so width 10 needs 2 bytes; P5 with
  // maxval 255 uses one byte per sample, so width 3 gives 3; P6 with maxval 65535 uses 2 bytes for
  // each of 3 samples, 2 × 3 × 2 = 12.
  const Case cases[] = {
      {"P4\n10 2\n", true, '4', 10, 2, 1, 2},
      {"P5 # grey\n3\t4 255\n", true, '5', 3, 4, 255, 3},
      {"P6\n2 2\n65535\n", true, '6', 2, 2, 65535, 12},
      {"P3\n2 2\n255\n", false, 0, 0, 0, 0, 0},
      {"P5\n0 4\n255\n", false, 0, 0, 0, 0, 0},
      {"P5\n4 4\n70000\n", false, 0, 0, 0, 0, 0},
      {"P4\n99999999999 1\n", false, 0, 0, 0, 0, 0},
      {"P4\n10 2", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    pdfcodec::PnmHeader h;
    bool ok = pdfcodec::ParsePnmHeader(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), h);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok || !c.ok) continue;
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.maxval, c.maxval);
    EXPECT_EQ(h.RowBytes(), c.row_bytes);
    // header_size covers the single whitespace after the last field, so it equals the whole text.
    EXPECT_EQ(h.header_size, c.text.size());
  }
  // Only the P6 header gets a maxval line, and it is fixed at 255.
  EXPECT_EQ(pdfcodec::PnmHeaderText('4', 10, 2), "P4\n10 2\n");
  EXPECT_EQ(pdfcodec::PnmHeaderText('6', 3, 1), "P6\n3 1\n255\n");
}

}  // namespace
