#include "jbig2/generic_region.h"

#include <gtest/gtest.h>

#include "jbig2_test_support.h"

namespace {

using jbig2test::Bitmap;

using jbig2test::Bytes;

Jbig2GenericParams NominalParams(std::uint8_t gb_template, bool tpgdon = false) {
  Jbig2GenericParams params;
  params.gb_template = gb_template;
  params.tpgdon = tpgdon;
  SetNominalAt(params);
  return params;
}

Bytes Encoded(const Jbig2GenericParams& params, const DJBig2Image& image) {
  Jbig2ByteBuffer code;
  EXPECT_EQ(EncodeGenericArith(params, image, code), 0);
  return Bytes(code.Data(), code.Data() + code.Size());
}

// Decodes onto a target filled with black first, so that every row the
// decoder should write but does not shows.
Bitmap DecodeCode(const Jbig2GenericParams& params, const Bytes& code, std::uint32_t w, std::uint32_t h) {
  DJBig2Image out;
  EXPECT_TRUE(out.Create(w, h));
  out.Clear(1);
  EXPECT_EQ(DecodeGenericArith(params, code.data(), code.size(), out), 0);
  return jbig2test::FromImage(out);
}

// Every template, with and without TPGDON, nominal and moved AT pixels,
// widths around byte boundaries, busy, nearly white and nearly black
// (where whole white or black bytes are decided at once): the decoder
// gives back what was coded.
TEST(Jbig2GenericRegion, RoundTripsEveryTemplate) {
  const std::int8_t moved_at[8] = {-1, -1, -4, -1, 5, -2, -7, -3};
  for (std::uint8_t t = 0; t < 4; ++t)
    for (bool tpgdon : {false, true})
      for (bool moved : {false, true})
        for (std::uint32_t width : {1u, 7u, 8u, 9u, 31u, 67u, 300u})
          for (int density : {25, 1, 99}) {
            const Bitmap bits = jbig2test::RandomBitmap(width, width == 300 ? 200 : 23, width * 7 + t, density);
            DJBig2Image image;
            jbig2test::ToImage(bits, image);
            // Garbage right of the width must not reach the code.
            for (std::uint32_t y = 0; y < image.height; ++y)
              image.Row(y)[image.PackedRowBytes() - 1] |=
                  static_cast<std::uint8_t>(0xFF >> (width % 8 ? width % 8 : 8));
            Jbig2GenericParams params = NominalParams(t, tpgdon);
            if (moved) std::copy(moved_at, moved_at + 8, params.at);
            EXPECT_EQ(DecodeCode(params, Encoded(params, image), width, bits.height), bits)
                << "template " << int(t) << " tpgdon " << tpgdon << " moved " << moved << " width " << width
                << " density " << density;
          }
}

// The per-pixel context path (forced here by an empty SKIP bitmap) forms
// the same contexts as the register path.
TEST(Jbig2GenericRegion, BothContextPathsAgree) {
  for (std::uint8_t t = 0; t < 4; ++t) {
    const Bitmap bits = jbig2test::RandomBitmap(45, 30, 11 + t, 35);
    DJBig2Image image;
    jbig2test::ToImage(bits, image);
    const Jbig2GenericParams params = NominalParams(t);
    const Bytes code = Encoded(params, image);
    DJBig2Image skip;
    ASSERT_TRUE(skip.Create(45, 30));
    skip.Clear(0);
    Jbig2GenericParams slow = params;
    slow.use_skip = true;
    slow.skip = &skip;
    EXPECT_EQ(DecodeCode(slow, code, 45, 30), bits) << "template " << int(t);
  }
}

TEST(Jbig2GenericRegion, SkippedPixelsAreWhiteAndNotCoded) {
  const Bitmap bits = jbig2test::RandomBitmap(20, 12, 5, 50);
  DJBig2Image image, skip;
  jbig2test::ToImage(bits, image);
  ASSERT_TRUE(skip.Create(20, 12));
  skip.Clear(0);
  for (std::uint32_t y = 0; y < 12; y += 2) {
    skip.Row(y)[0] = 0xFF;  // first 8 pixels of even rows
    image.Row(y)[0] = 0;    // the coder's source holds skipped pixels white
  }
  Jbig2GenericParams params = NominalParams(1);
  params.use_skip = true;
  params.skip = &skip;
  const Bitmap decoded = DecodeCode(params, Encoded(params, image), 20, 12);
  for (std::uint32_t y = 0; y < 12; ++y) EXPECT_EQ(decoded.rows[y * 3], y % 2 ? bits.rows[y * 3] : 0) << y;
}

// TPGDON's SLTP in each kind of row: a typical first row (white), typical
// rows after atypical ones and after typical ones, atypical after typical.
TEST(Jbig2GenericRegion, TypicalPredictionOnEveryRowKind) {
  Bitmap bits;
  bits.width = 16;
  bits.height = 6;
  bits.rows = {0, 0, 0, 0, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0xFF, 0x01};
  for (std::uint8_t t = 0; t < 4; ++t) {
    DJBig2Image image;
    jbig2test::ToImage(bits, image);
    const Jbig2GenericParams params = NominalParams(t, true);
    // Typical rows must be written too (the target starts black).
    EXPECT_EQ(DecodeCode(params, Encoded(params, image), 16, 6), bits) << int(t);
  }
}

TEST(Jbig2GenericRegion, AllWhiteRegionCodeEndsWithMarker) {
  DJBig2Image image;
  ASSERT_TRUE(image.Create(8, 8));
  image.Clear(0);
  const Bytes code = Encoded(NominalParams(0), image);
  ASSERT_GE(code.size(), 2u);
  EXPECT_EQ(code[code.size() - 2], 0xFF);
  EXPECT_EQ(code.back(), 0xAC);
}

TEST(Jbig2GenericRegion, MmrDataThatEndsEarlyLeavesWhiteRows) {
  DJBig2Image out;
  ASSERT_TRUE(out.Create(30, 5));
  out.Clear(1);
  Jbig2GenericParams params;
  params.mmr = true;
  EXPECT_EQ(DecodeGenericMmr(params, nullptr, 0, out), 0);
  for (std::uint32_t y = 0; y < 5; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) ASSERT_EQ(out.GetPixel(x, y), 0);
}

}  // namespace
