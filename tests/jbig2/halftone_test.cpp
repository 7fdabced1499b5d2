// Pattern dictionaries and halftone regions on streams built here: grid
// placement, gray values, skipping, and sizes a hostile stream may declare.
#include <gtest/gtest.h>

#include <vector>

#include "jbig2/arith_coder.h"
#include "jbig2/generic_region.h"
#include "jbig2/grayscale_image.h"
#include "jbig2/pattern_rows.h"
#include "jbig2_test_support.h"
#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

using namespace jbig2test;

Bitmap Row(std::uint32_t width, std::initializer_list<std::uint8_t> bytes) {
  Bitmap b;
  b.width = width;
  b.height = 1;
  b.rows = bytes;
  return b;
}

void AppendBE16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Patterns side by side in one arithmetic-coded (template 0) bitmap.
Bytes PatternDictionaryData(const Bitmap& collective, std::uint8_t width, std::uint32_t gray_max) {
  Bytes d{0, width, static_cast<std::uint8_t>(collective.height)};
  AppendBE32(d, gray_max);
  Jbig2GenericParams params;
  SetNominalAt(params);
  params.at[0] = static_cast<std::int16_t>(-width);
  params.at[1] = 0;
  DJBig2Image image;
  ToImage(collective, image);
  Jbig2ByteBuffer code;
  EXPECT_EQ(EncodeGenericArith(params, image, code), 0);
  d.insert(d.end(), code.Data(), code.Data() + code.Size());
  return d;
}

struct Halftone {
  std::uint32_t region_width, region_height;
  std::uint32_t grid_width, grid_height;
  std::int32_t grid_x, grid_y;
  std::uint16_t step_x, step_y;
  std::uint32_t bits;                 // per gray value
  std::vector<std::uint32_t> values;  // row by row
  bool skip_off_region = false;       // HENABLESKIP, the skipped cells given below
  std::vector<bool> skipped{};
  std::uint8_t region_operator = 0;
};

// Gray values (row by row) as Gray-coded planes, most significant first,
// in one arithmetic code (template 0); cells marked in skipped (first row
// only) are not coded.
Bytes GrayPlanes(const std::vector<std::uint32_t>& values, std::uint32_t width, std::uint32_t height,
                 std::uint32_t bits, const std::vector<bool>& skipped = {}) {
  DJBig2Image skip;
  Jbig2GenericParams params;
  SetNominalAt(params);
  if (!skipped.empty()) {
    EXPECT_TRUE(skip.Create(width, height));
    skip.Clear(0);
    for (std::size_t i = 0; i < skipped.size(); ++i)
      if (skipped[i]) skip.Row(0)[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    params.use_skip = true;
    params.skip = &skip;
  }
  std::vector<std::uint8_t> contexts(GenericContextSize(0), 0);
  Jbig2ByteBuffer code;
  Jbig2ArithCoder coder;
  coder.InitEncoder(&code);
  for (std::uint32_t j = bits; j-- > 0;) {
    DJBig2Image plane;
    EXPECT_TRUE(plane.Create(width, height));
    plane.Clear(0);
    for (std::uint32_t i = 0; i < values.size(); ++i) {
      const std::uint32_t gray = values[i] ^ (values[i] >> 1);  // Gray code
      const bool is_skipped = i < skipped.size() && skipped[i];
      const std::uint32_t x = i % width;
      if (!is_skipped && ((gray >> j) & 1)) plane.Row(i / width)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    EXPECT_EQ(EncodeGenericArith(params, plane, coder, contexts.data()), 0);
  }
  coder.Flush();
  return Bytes(code.Data(), code.Data() + code.Size());
}

// Region information, flags (template 0, OR), grid, then the gray values.
Bytes HalftoneData(const Halftone& h) {
  Bytes d;
  AppendBE32(d, h.region_width);
  AppendBE32(d, h.region_height);
  AppendBE32(d, 0);
  AppendBE32(d, 0);
  d.push_back(h.region_operator);
  d.push_back(h.skip_off_region ? 8 : 0);
  AppendBE32(d, h.grid_width);
  AppendBE32(d, h.grid_height);
  AppendBE32(d, static_cast<std::uint32_t>(h.grid_x));
  AppendBE32(d, static_cast<std::uint32_t>(h.grid_y));
  AppendBE16(d, h.step_x);
  AppendBE16(d, h.step_y);
  if (h.bits == 0 || h.values.empty()) return d;
  const Bytes code = GrayPlanes(h.values, h.grid_width, h.grid_height, h.bits, h.skipped);
  d.insert(d.end(), code.begin(), code.end());
  return d;
}

PageResult DecodeHalftonePage(std::uint32_t page_width, const Bytes& dictionary, const Bytes& halftone,
                              std::uint8_t halftone_type = 22) {
  const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(page_width, 1)}),
                               SegmentBytes({1, 16, {}, 1, dictionary}),
                               SegmentBytes({2, halftone_type, {1}, 1, halftone})});
  return DecodeStream(stream, stream.size(), 1);  // embedded
}

// Values of 1, 2 and 4 bytes a cell, the widest of each: 8 bits (eight
// cells a plane byte at once, 255 the largest), 10 and 32 bits.
TEST(Jbig2GrayScale, ValuesOfEveryWidthComeBack) {
  for (std::uint32_t bits : {1u, 8u, 10u, 32u}) {
    const std::uint32_t width = 19, height = 3;
    std::vector<std::uint32_t> values(width * height);
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
    for (std::uint32_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<std::uint32_t>(i % 3 == 0 ? top : (i * 2654435761u) & top);
    const Bytes code = GrayPlanes(values, width, height, bits);
    Jbig2GrayScaleParams params;
    params.bits_per_pixel = bits;
    params.width = width;
    params.height = height;
    Jbig2GrayScaleImage gray;
    ASSERT_EQ(gray.Decode(params, code.data(), code.size()), 0) << bits;
    for (std::uint32_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(gray.Value(i % width, i / width), values[i]) << bits << " bits, cell " << i;
  }
  Jbig2GrayScaleParams none;
  none.width = none.height = 1;
  Jbig2GrayScaleImage gray;
  EXPECT_EQ(gray.Decode(none, nullptr, 0), -1);  // 0 bits
  none.bits_per_pixel = 33;
  EXPECT_EQ(gray.Decode(none, nullptr, 0), -1);
}

// MMR planes: each a T.6 block of its own (ended by EOFB, padded to a
// byte), one after the other, as the fax encoder writes them.
TEST(Jbig2GrayScale, MmrPlanesFollowOneAnother) {
  const std::uint32_t width = 37, height = 5, bits = 3;
  std::vector<std::uint32_t> values(width * height);
  for (std::uint32_t i = 0; i < values.size(); ++i) values[i] = (i * 7 + i / width) % 8;
  Bytes code;
  const std::uint32_t packed = (width + 7) / 8;
  for (std::uint32_t j = bits; j-- > 0;) {
    Bytes rows(packed * height, 0xFF);  // the encoder takes white as 1
    for (std::uint32_t i = 0; i < values.size(); ++i)
      if ((((values[i] ^ (values[i] >> 1)) >> j) & 1))
        rows[i / width * packed + i % width / 8] &= static_cast<std::uint8_t>(~(0x80 >> (i % width % 8)));
    QKMemoryReader in(rows.data(), rows.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    ASSERT_EQ(Compress_CCITT(&out, &in, width, height, -1, 0, 0, 1), 0);
    code.insert(code.end(), out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
  }
  Jbig2GrayScaleParams params;
  params.mmr = true;
  params.bits_per_pixel = bits;
  params.width = width;
  params.height = height;
  Jbig2GrayScaleImage gray;
  ASSERT_EQ(gray.Decode(params, code.data(), code.size()), 0);
  for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(gray.Value(i % width, i / width), values[i]) << i;
}

// Three 4 x 1 patterns: white, one black pixel, two black pixels.
const Bitmap kPatterns = Row(12, {0x08, 0xC0});

// Each case: a row of cells 4 pixels apart, and the page row it gives.
TEST(Jbig2Halftone, CellsDrawTheirPatterns) {
  struct Case {
    const char* what;
    Halftone halftone;
    std::uint8_t expected[2];
  };
  const Case cases[] = {
      {"values pick patterns", {16, 1, 3, 1, 0, 0, 4 << 8, 0, 2, {2, 1, 0}}, {0xC8, 0x00}},
      {"a value past the last pattern draws the last",
       {16, 1, 2, 1, 0, 0, 4 << 8, 0, 2, {3, 1}},
       {0xC8, 0x00}},
      // -300 >> 8 is -2: the first pattern's black pixels fall left of
      // the page (a division, -1, would show one of them at x = 0).
      {"the origin shifts arithmetically", {16, 1, 2, 1, -300, 0, 4 << 8, 0, 2, {2, 2}}, {0x30, 0x00}},
      {"steps in 1/256 pixel", {16, 1, 3, 1, 0, 0, 0x280, 0, 2, {1, 1, 1}}, {0xA4, 0x00}},
      // The third cell lies right of the region: not coded at all.
      {"cells off the region are skipped",
       {8, 1, 3, 1, 0, 0, 4 << 8, 0, 2, {1, 2, 0}, true, {false, false, true}},
       {0x8C, 0x00}},
      // HRY moves later rows right and earlier columns down: with one row
      // of cells only the columns' rise shows (they move up, off the page).
      {"columns rise with HRY", {16, 1, 2, 1, 0, 0, 4 << 8, 1 << 8, 2, {2, 2}}, {0xC0, 0x00}},
  };
  const Bytes dictionary = PatternDictionaryData(kPatterns, 4, 2);
  for (const Case& c : cases) {
    const PageResult r = DecodeHalftonePage(16, dictionary, HalftoneData(c.halftone));
    EXPECT_EQ(r.decode, 0) << c.what;
    EXPECT_EQ(r.page, Row(16, {c.expected[0], c.expected[1]})) << c.what;
  }
}

TEST(Jbig2Halftone, OnePatternNeedsNoGrayValues) {
  const Bytes dictionary = PatternDictionaryData(Row(4, {0xA0}), 4, 0);
  const PageResult r = DecodeHalftonePage(16, dictionary, HalftoneData({16, 1, 3, 1, 0, 0, 4 << 8, 0, 0, {}}));
  EXPECT_EQ(r.decode, 0);
  EXPECT_EQ(r.page, Row(16, {0xAA, 0xA0}));
}

// Sizes a few bytes may declare end the region quickly, with -1 where the
// region cannot be made and without drawing where it lies off the page.
TEST(Jbig2Halftone, HostileSizesEndQuickly) {
  const Bytes dictionary = PatternDictionaryData(kPatterns, 4, 2);
  Bytes huge_gray_max{0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAC};
  Bytes wide_patterns{0, 255, 255, 0x00, 0x10, 0x00, 0x00, 0xFF, 0xAC};
  Bytes empty_patterns{0, 0, 4, 0, 0, 0, 3, 0xFF, 0xAC};
  Bytes short_dictionary{0, 4, 1};
  const Bytes small_grid = HalftoneData({16, 1, 2, 1, 0, 0, 4 << 8, 0, 2, {1, 1}});
  struct Case {
    const char* what;
    Bytes dictionary, halftone;
    int expected;
  };
  const Case cases[] = {
      {"GRAYMAX 2^32 - 1", huge_gray_max, small_grid, -1},
      {"a collective bitmap past the pixel cap", wide_patterns, small_grid, -1},
      {"patterns 0 pixels wide", empty_patterns, small_grid, -1},
      {"a dictionary without its fields", short_dictionary, small_grid, -1},
      {"a grid of 2^31 cells", dictionary, HalftoneData({16, 1, 0x80000000u, 1, 0, 0, 1, 0, 2, {}}), -1},
      {"a grid of 2^32 cells", dictionary, HalftoneData({16, 1, 0x10000, 0x10000, 0, 0, 1, 0, 2, {}}), -1},
      {"a region past the pixel cap", dictionary, HalftoneData({0xFFFFFFFFu, 1, 1, 1, 0, 0, 0, 0, 2, {1}}), -1},
      {"a region without its fields", dictionary, Bytes(small_grid.begin(), small_grid.begin() + 37), -1},
      {"2^19 cells stacked on one spot", dictionary, HalftoneData({16, 1, 1u << 19, 1, 0, 0, 0, 0, 2, {}}), -1},
      {"the farthest origin and steps",
       dictionary,
       HalftoneData({16, 1, 3, 3, INT32_MIN, INT32_MIN, 0xFFFF, 0xFFFF, 2, {1, 2, 1, 2, 1, 2, 1, 2, 1}}),
       0},
  };
  for (const Case& c : cases) {
    const PageResult r = DecodeHalftonePage(16, c.dictionary, c.halftone);
    EXPECT_EQ(r.decode, c.expected) << c.what;
    if (c.expected == 0) {
      EXPECT_EQ(r.page, Row(16, {0, 0})) << c.what;
    }
  }
  // No pattern dictionary among the referred-to segments.
  const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(16, 1)}),
                               SegmentBytes({1, 36, {}, 1, GenericRegionData(Row(8, {0xFF}), 0, 0, 0)}),
                               SegmentBytes({2, 22, {1}, 1, small_grid})});
  EXPECT_EQ(DecodeStream(stream, stream.size(), 1).decode, -1);
}

}  // namespace

namespace {

// Fast pattern drawing agrees with ComposeBitmap for every operator, at
// positions that cut patterns at each edge of the target and at every bit
// offset, for widths up to the 57 pixels it takes.
TEST(Jbig2PatternRows, DrawsAsComposeBitmapDoes) {
  for (std::uint32_t width : {1u, 7u, 8u, 13u, 32u, 57u}) {
    const std::uint32_t height = 5, count = 3;
    const Bitmap collective_bits = RandomBitmap(width * count, height, width, 50);
    DJBig2Image collective;
    ToImage(collective_bits, collective);
    Jbig2PatternRows rows;
    ASSERT_TRUE(rows.Build(collective, width, height, count));
    const Bitmap page_bits = RandomBitmap(75, 9, width + 1, 50);
    for (std::int32_t op = kJbig2ComposeOr; op <= kJbig2ComposeReplace; ++op)
      for (std::int64_t y : {-6, -2, 0, 3, 7, 9})
        for (std::int64_t x = -static_cast<std::int64_t>(width) - 1; x <= 76; x += 3) {
          DJBig2Image fast, reference;
          ToImage(page_bits, fast);
          ToImage(page_bits, reference);
          const std::uint32_t g = static_cast<std::uint32_t>((x + 100) % count);
          rows.Draw(fast, x, y, g, op);
          ComposeBitmap(&reference, &collective, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), width,
                        height, g * width, 0, op);
          ASSERT_EQ(FromImage(fast), FromImage(reference)) << "width " << width << " op " << op << " at " << x << ","
                                                           << y;
        }
  }
}

// Patterns too wide, or too many rows of them, are left to ComposeBitmap.
TEST(Jbig2PatternRows, RefusesWhatItCannotHold) {
  DJBig2Image collective;
  ASSERT_TRUE(collective.Create(58 * 2, 2));
  Jbig2PatternRows rows;
  EXPECT_FALSE(rows.Build(collective, 58, 2, 2));
  EXPECT_FALSE(rows.Build(collective, 4, 2, 30));  // more patterns than the bitmap holds
  EXPECT_FALSE(rows.Build(collective, 0, 2, 1));
  DJBig2Image many;
  ASSERT_TRUE(many.Create(1u << 20, 2));
  EXPECT_FALSE(rows.Build(many, 1, 2, 1u << 20));  // 2^21 rows
}

}  // namespace
