/*
 * Tests ComposeBitmap on a 1-bit page: clipping at every edge, measured by counting black pixels,
 * each operator at byte-aligned and unaligned x positions against a per-pixel model, and the
 * replace operator with a white region. DJBig2Image pixels are read back with GetPixel, and
 * jbig2test helpers convert packed bitmaps into images.
 */
#include <gtest/gtest.h>

#include "jbig2_test_support.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

namespace {

using jbig2test::Bitmap;

// A page and a source filled with one value, composed; the count of black
// page pixels and whether a given pixel changed tell where it landed.
struct ClipCase {
  const char* name;
  std::int32_t x, y;
  std::uint32_t w, h, sx, sy;
  int expected_black;
};

TEST(Jbig2Compose, ClipsAtEveryEdge) {
  // Page 20 x 10, source 8 x 6 all black, OR onto a white page.
  const ClipCase cases[] = {
      {"inside", 3, 2, 8, 6, 0, 0, 48},
      {"left edge", -5, 0, 8, 6, 0, 0, 18},
      {"top edge", 0, -4, 8, 6, 0, 0, 16},
      {"right edge", 15, 0, 8, 6, 0, 0, 30},
      {"bottom edge", 0, 7, 8, 6, 0, 0, 24},
      {"at the page width", 20, 0, 8, 6, 0, 0, 0},
      {"at the page height", 0, 10, 8, 6, 0, 0, 0},
      {"far left", -8, 0, 8, 6, 0, 0, 0},
      {"source offset", 0, 0, 8, 6, 6, 4, 4},
      {"source x beyond", 0, 0, 8, 6, 8, 0, 0},
      {"zero width", 0, 0, 0, 6, 0, 0, 0},
      {"corner", 17, 8, 8, 6, 0, 0, 6},
  };
  for (const ClipCase& c : cases) {
    DJBig2Image page, source;
    ASSERT_TRUE(page.Create(20, 10));
    ASSERT_TRUE(source.Create(8, 6));
    page.Clear(0);
    source.Clear(1);
    // The expected counts are the clipped overlap. For the left edge, x = -5 leaves 3 columns × 6
    // = 18 pixels. For the source offset, 6, 4 leaves 2 × 2 = 4. For the corner, 17, 8 leaves 3
    // columns × 2 rows = 6.
    ComposeBitmap(&page, &source, c.x, c.y, c.w, c.h, c.sx, c.sy, kJbig2ComposeOr);
    int black = 0;
    for (std::int64_t y = 0; y < 10; ++y)
      for (std::int64_t x = 0; x < 20; ++x) black += page.GetPixel(x, y);
    EXPECT_EQ(black, c.expected_black) << c.name;
  }
}

TEST(Jbig2Compose, OperatorsAndUnalignedPositions) {
  const Bitmap src_bits = jbig2test::RandomBitmap(37, 9, 3, 50);
  const Bitmap dst_bits = jbig2test::RandomBitmap(61, 14, 4, 50);
  // Ops -1 and 5 fall outside 0 to 4 and must leave the destination unchanged. The x values
  // include left clipping (-9, -1), byte alignment (0, 8), odd offsets, and right clipping (30,
  // 50), since 30 + 37 exceeds the 61-pixel width.
  for (std::int32_t op = -1; op <= 5; ++op)
    for (std::int32_t x : {-9, -1, 0, 3, 7, 8, 13, 30, 50}) {
      DJBig2Image src, dst, orig;
      jbig2test::ToImage(src_bits, src);
      jbig2test::ToImage(dst_bits, dst);
      jbig2test::ToImage(dst_bits, orig);
      ComposeBitmap(&dst, &src, x, 2, src.width, src.height, 0, 0, op);
      for (std::int64_t py = 0; py < 14; ++py)
        for (std::int64_t px = 0; px < 61; ++px) {
          const int d = orig.GetPixel(px, py);
          const bool inside = px >= x && px < x + 37 && py >= 2 && py < 11;
          int expected = d;
          if (inside) {
            const int s = src.GetPixel(px - x, py - 2);
            switch (op) {
              case 0:
                expected = d | s;
                break;
              case 1:
                expected = d & s;
                break;
              case 2:
                expected = d ^ s;
                break;
              case 3:
                // Operator 3 is the negation of exclusive or: a pixel is black where source and
                // destination agree.
                expected = !(d ^ s);
                break;
              case 4:
                expected = s;
                break;
              default:
                break;
            }
          }
          ASSERT_EQ(dst.GetPixel(px, py), expected) << "op " << op << " x " << x << " at " << px << "," << py;
        }
    }
}

// Replace copies white source pixels over black ones inside the region, and the pixels just
// outside it stay black.
TEST(Jbig2Compose, ReplaceKeepsWhitePixelsOfTheRegionWhite) {
  DJBig2Image page, region;
  ASSERT_TRUE(page.Create(16, 4));
  ASSERT_TRUE(region.Create(8, 2));
  page.Clear(1);
  region.Clear(0);
  ComposeBitmap(&page, &region, 4, 1, 8, 2, 0, 0, kJbig2ComposeReplace);
  EXPECT_EQ(page.GetPixel(4, 1), 0);
  EXPECT_EQ(page.GetPixel(11, 2), 0);
  EXPECT_EQ(page.GetPixel(3, 1), 1);
  EXPECT_EQ(page.GetPixel(12, 1), 1);
}

}  // namespace
