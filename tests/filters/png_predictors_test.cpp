/*
 * Tests Predict_PNG_row, which picks a PNG filter type for a row from a mask of allowed types and
 * writes that type into the row's leading byte, and UnPredict_PNG_row, which restores a filtered
 * row from the row above it. RowSet supplies the five scratch rows that Predict_PNG_row takes,
 * each led by its type byte 0 to 4. Row 0 is read as the previous row and left holding the current
 * raw row. RoundTrip filters and then restores every row of an image, carrying the restored row
 * forward as the next row's previous row.
 */
#include "pdfcodecs/filters/png_predictors.h"

#include <gtest/gtest.h>

#include <array>

#include "sample_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The five row buffers of Predict_PNG_row with their type bytes.
struct RowSet {
  explicit RowSet(std::size_t length) {
    for (std::uint8_t t = 0; t < 5; ++t) {
      rows[t].assign(length + 1, 0);
      // Each scratch row carries its filter type in byte 0, followed by `length` data bytes.
      rows[t][0] = t;
      pointers[t] = rows[t].data();
    }
  }
  std::array<Bytes, 5> rows;
  std::array<std::uint8_t*, 5> pointers;
};

// Filters every row of an image with the mask, then restores them.
void RoundTrip(const Bytes& image, std::uint32_t row_length, std::uint8_t bits, std::uint8_t mask,
               std::vector<std::uint8_t>* types = nullptr) {
  RowSet set(row_length);
  Bytes previous(row_length, 0);
  for (std::size_t at = 0; at + row_length <= image.size(); at += row_length) {
    // The 0xEE placeholder must be overwritten with the chosen type.
    Bytes row(1, 0xEE);
    row.insert(row.end(), image.begin() + at, image.begin() + at + row_length);
    Predict_PNG_row(row_length, bits, row.data(), set.pointers.data(), mask);
    if (types) types->push_back(row[0]);
    // After the call, scratch row 0 holds the unfiltered current row, ready to serve as the next
    // row's previous row.
    ASSERT_TRUE(std::equal(set.rows[0].begin() + 1, set.rows[0].end(), image.begin() + at));
    // Restoring skips the type byte and uses the previously restored row as the row above.
    UnPredict_PNG_row(row_length, bits, row.data() + 1, previous.data(), row[0]);
    ASSERT_TRUE(std::equal(row.begin() + 1, row.end(), image.begin() + at)) << "row at " << at;
    previous.assign(row.begin() + 1, row.end());
  }
}

TEST(PngPredictors, EveryFilterRestoresTheImage) {
  const Bytes noisy = testsupport::RandomData(64 * 30);
  const Bytes smooth = [] {
    Bytes v(64 * 30);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i % 64) * 3 + (i / 64) * 5);
    return v;
  }();
  // Bit 0x08 << t allows type t: single bits select None, Sub, Up, Average or Paeth alone, and
  // 0xF8 allows all five.
  for (std::uint8_t mask : {0x08, 0x10, 0x20, 0x40, 0x80, 0xF8, 0x70, 0x88}) {
    // Bits per pixel set how far back the left neighbour is: 1 and 8 use one byte, while 24, 32
    // and 48 use 3, 4 and 6 bytes.
    for (std::uint8_t bits : {1, 8, 24, 32, 48}) {
      RoundTrip(noisy, 64, bits, mask);
      RoundTrip(smooth, 64, bits, mask);
    }
  }
  std::vector<std::uint8_t> types;
  RoundTrip(smooth, 64, 8, 0xF8, &types);
  // With every type allowed, a smooth gradient must make at least one row choose a type other than
  // None.
  EXPECT_NE(std::count(types.begin(), types.end(), 0), static_cast<long>(types.size()));
}

TEST(PngPredictors, Selection) {
  struct Case {
    const char* name;
    Bytes previous, row;
    std::uint8_t mask;
    std::uint8_t type;
  };
  const Case cases[] = {
      {"None only", {0, 0, 0, 0}, {9, 9, 9, 9}, 0x08, 0},
      {"equal bytes over zeros: Sub", {0, 0, 0, 0}, {9, 9, 9, 9}, 0xF8, 1},
      {"row equal to the one above: Up", {5, 200, 7, 90}, {5, 200, 7, 90}, 0xF8, 2},
      {"all sums equal keeps None", {0, 0, 0, 0}, {0, 0, 0, 0}, 0xF8, 0},
      {"all equal without None keeps the first flagged", {0, 0, 0, 0}, {0, 0, 0, 0}, 0xE0, 2},
      {"single Paeth applied without sums", {0, 0, 0, 0}, {1, 2, 3, 4}, 0x80, 4},
  };
  for (const auto& c : cases) {
    RowSet set(c.row.size());
    std::copy(c.previous.begin(), c.previous.end(), set.rows[0].begin() + 1);
    Bytes row(1, 0x55);
    row.insert(row.end(), c.row.begin(), c.row.end());
    Predict_PNG_row(static_cast<std::uint32_t>(c.row.size()), 8, row.data(), set.pointers.data(), c.mask);
    EXPECT_EQ(row[0], c.type) << c.name;
    // Scratch row 0 keeps type 0 and ends up holding the raw row.
    EXPECT_EQ(set.rows[0][0], 0) << c.name;
    EXPECT_TRUE(std::equal(c.row.begin(), c.row.end(), set.rows[0].begin() + 1)) << c.name;
  }
}

TEST(PngPredictors, UnfilterKnownRows) {
  struct Case {
    std::uint8_t type;
    std::uint8_t bits;
    Bytes previous, filtered, restored;
  };
  // Worked examples: for Sub, 255 + 11 wraps to 10. Sub at 16 bits reaches back two bytes, so 3 +
  // 1 = 4 and 4 + 2 = 6. For Up, 10 + 250 wraps to 4. For Average, 3 + (52 + 7) / 2 = 32.
  const Case cases[] = {
      {0, 8, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}},
      {7, 8, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}},  // unknown type: untouched
      {1, 8, {0, 0, 0}, {10, 1, 255}, {10, 11, 10}},
      {1, 16, {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 4, 6}},
      {1, 24, {0, 0}, {1, 2}, {1, 2}},  // row no longer than a pixel
      {2, 8, {250, 1, 2}, {10, 1, 2}, {4, 2, 4}},
      {3, 8, {100, 50, 7}, {1, 2, 3}, {51, 52, 32}},
      {3, 4, {100, 50}, {1, 2}, {51, 52}},  // below 8 bits: one byte per pixel
      // Paeth: byte 0 is x + b; then a = 20, b = 30, c = 10 predicts b
      // (pb = |a - c| is the smallest), and a = 32, b = 5, c = 30 predicts b.
      {4, 8, {10, 30, 5}, {10, 2, 3}, {20, 32, 8}},
      {4, 8, {0, 0, 9}, {7, 1, 1}, {7, 8, 10}},  // byte 1: b = c, so a wins
  };
  for (const auto& c : cases) {
    Bytes row = c.filtered;
    UnPredict_PNG_row(static_cast<std::uint32_t>(row.size()), c.bits, row.data(), c.previous.data(), c.type);
    EXPECT_EQ(row, c.restored) << int(c.type) << " " << int(c.bits);
  }
}

}  // namespace
