// QKCCITTCodec encoding: exact codes for small rows, and round trips in
// every mode through our decoder and through libtiff's, from any split.
#include <gtest/gtest.h>

#include "ccitt_test_support.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/platform/memory.h"
#include "allocation_hooks.h"

using namespace ccitt_test;

// Each case gives rows with white as 1 bits and the exact bit string expected, where spaces only
// group the codes. For example, {0xE0} at width 8 is 11100000, so a white run of 3 (1000) is
// followed by a black run of 5 (0011).
TEST(CcittEncoder, ExactCodes) {
  struct Case {
    const char* what;
    int K;
    std::uint32_t width;
    Bytes rows;  // white = 1 bits
    const char* expected;
    std::uint32_t extra_flags = 0;
  };
  // Each vector is exactly one row: 2600 / 8 = 325, 2624 / 8 = 328 and 5184 / 8 = 648 bytes. Runs
  // longer than 2560 pixels are coded as repeated 2560 make-up codes plus the rest.
  const Bytes white_2600(325, 0xFF), white_2624(328, 0xFF), white_5184(648, 0xFF);
  const Case cases[] = {
      {"white 3 black 5", 0, 8, {0xE0}, "1000 0011"},
      {"white 2600: make-up 2560, terminating 40", 0, 2600, white_2600, "000000011111 00101001"},
      {"white 2624: 2560, 64, 0", 0, 2624, white_2624, "000000011111 11011 00110101"},
      {"white 5184: 2560, 2560, 64, 0", 0, 5184, white_5184,
       "000000011111 000000011111 11011 00110101"},
      {"G4 white row is V0", -1, 8, {0xFF}, "1"},
      {"G4 row starting black: horizontal white 0 black 4, then V0", -1, 8, {0x0F}, "001 00110101 011 1"},
      {"rows coded on 16-bit boundaries", 0, 8, {0xE0, 0xE0}, "1000 0011 00000000 1000 0011 00000000",
       kCcittEncodedAlign16},
      {"rows coded on 32-bit boundaries", 0, 8, {0xE0, 0xE0},
       "1000 0011 00000000 00000000 00000000 1000 0011 00000000 00000000 00000000", kCcittEncodedAlign32},
      {"with EndOfLine the fill bits end every EOL on the boundary, the next one too", 0, 8, {0xE0},
       "0000 000000000001 1000 0011 000000000000", kCcittEncodedAlign16 | kCcittEndOfLine},
      {"an EOL before every row", 0, 8, {0xE0, 0xE0}, "000000000001 1000 0011 000000000001 1000 0011",
       kCcittEolEveryRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaxParams p;
    p.K = c.K;
    p.columns = c.width;
    // The row count is the source bytes over the stride. Width 8 with two bytes has stride 1, so
    // it gives 2 rows. Width 2600 with 325 bytes gives 1 row.
    p.rows = static_cast<std::uint32_t>(c.rows.size() / ((c.width + 7) / 8));
    Bytes expected = BitsToBytes(c.expected);
    // Passing the whole size as the piece hands over the source in one call, and 4096 bytes holds
    // every expected code.
    EXPECT_EQ(EncodePieces(c.rows, p, c.rows.size(), 4096, c.extra_flags), expected);
  }
}

// Each image is run through all 24 parameter sets from AllModes. The code is checked by decoding
// with our decoder and, for the sets libtiff can express, with libtiff as well.
TEST(CcittEncoder, RoundTripsInEveryModeThroughOurDecoderAndLibtiff) {
  struct Image {
    const char* what;
    Bitmap bitmap;
  };
  const Image images[] = {
      {"fax page strip 1728 wide", RandomPage(1728, 48, 1)},
      {"odd width 399", RandomPage(399, 40, 2)},
      {"narrow width 10", RandomPage(10, 30, 3)},
      {"long runs 5200 wide", RandomPage(5200, 12, 4)},
  };
  for (const Image& image : images) {
    for (const FaxParams& p : AllModes(image.bitmap.width, image.bitmap.height)) {
      SCOPED_TRACE(std::string(image.what) + " " + p.Name());
      // The encoder takes white as 1 bits, so the bitmap (1 = black) is inverted first. AllModes
      // sets black_is_1, so the decoded rows come back as 1 = black and compare directly with the
      // original.
      const Bytes input = Inverted(image.bitmap).bits;  // white = 1 bits
      const Bytes code = EncodePieces(input, p, input.size(), 16384);
      const DecodeRun decoded = DecodePieces(code, p, code.size(), 16384);
      EXPECT_EQ(RowsAsBitmap(decoded.output, p.columns), image.bitmap) << FirstDifference(RowsAsBitmap(decoded.output, p.columns), image.bitmap);
      // With EndOfBlock the decoder stops on its own with answer 3, rather than by running out of
      // source.
      if (p.end_of_block) {
        EXPECT_EQ(decoded.last_answer, 3u);
      }
      if (LibtiffSupports(p)) {
        const Bitmap theirs = LibtiffDecode(code, p);
        EXPECT_EQ(theirs, image.bitmap) << "libtiff: " << FirstDifference(theirs, image.bitmap);
      }
    }
  }
}

// The code must not depend on how input and output are cut. Width 399 has a 50-byte stride, so
// piece 50 is exactly one row and piece 51 straddles two rows.
TEST(CcittEncoder, AnySplitOfSourceAndDestinationGivesTheSameCode) {
  const Bitmap image = RandomPage(399, 12, 5);
  const Bytes input = Inverted(image).bits;
  for (const FaxParams& p : AllModes(image.width, image.height)) {
    SCOPED_TRACE(p.Name());
    const Bytes whole = EncodePieces(input, p, input.size(), 16384);
    for (std::size_t piece : {1, 2, 3, 50, 51}) EXPECT_EQ(EncodePieces(input, p, piece, 16384), whole) << piece;
    // One byte of source and one byte of destination at a time is the most extreme split.
    EXPECT_EQ(EncodePieces(input, p, 1, 1), whole);
    // A 3-byte destination makes the encoder fill it and ask for a new one again and again.
    EXPECT_EQ(EncodePieces(input, p, input.size(), 3), whole);
  }
}

TEST(CcittEncoder, RowModeReturnsAfterEveryRow) {
  // The JBIG2 encoder's MMR set-up: row mode, K < 0, BlackIs1, one source
  // row per call, rows of 10 pixels in 2 bytes with nothing skipped.
  const Bitmap image = RandomPage(10, 20, 13);
  QKCCITTCodec codec;
  codec.SetFlags(kCcittRowMode | kCcittNoEolSearch | kCcittTwoDimensional | kCcittBlackIs1, 0xFFFFFFFFu);
  // SetSize and PreEncode must each return the value the helpers in ccitt_test_support also check
  // before encoding.
  ASSERT_EQ(codec.SetSize(10, 20), 0x02050000u);
  ASSERT_EQ(codec.PreEncode(), 0x02050000u);
  // The destination is set only once, so the code of all 20 rows accumulates in it, and
  // GetEncPosWritten gives the total length.
  Bytes code(4096);
  codec.SetDstBuffer(code.data(), static_cast<std::uint32_t>(code.size()));
  for (std::uint32_t y = 0; y < image.height; ++y) {
    Bytes row(image.bits.begin() + y * 2, image.bits.begin() + y * 2 + 2);
    codec.SetSrcBuffer(row.data(), 2);
    // In row mode every row but the last answers 1, asking for the next row; the last row answers
    // 0.
    EXPECT_EQ(codec.Encode(), y + 1 < image.height ? 1u : 0u) << y;
  }
  code.resize(codec.GetEncPosWritten());
  // The code is read back with K = -1 and BlackIs1, as set on the encoder; rows stays 0.
  FaxParams p;
  p.K = -1;
  p.columns = 10;
  p.black_is_1 = true;
  EXPECT_EQ(RowsAsBitmap(DecodePieces(code, p, code.size(), 4096).output, 10), image);
}

TEST(CcittEncoder, ConstructionWithoutMemoryIsReported) {
  // Only the first allocation fails, which is the one inside the constructor; 0 then turns the
  // failing off again.
  mk_testing::FailNthAllocation(1);
  QKCCITTCodec codec;
  mk_testing::FailNthAllocation(0);
  EXPECT_FALSE(codec.Allocated());
  // Every entry point reports the failed construction. Both set-up calls return a value other than
  // the normal one, Encode answers 0 and Decode answers 3, the answers on which the helper loops
  // stop.
  EXPECT_EQ(codec.PreEncode(), 0x820503e8u);
  EXPECT_EQ(codec.PreDecode(), 0x820503e8u);
  EXPECT_EQ(codec.Encode(), 0u);
  EXPECT_EQ(codec.Decode(), 3u);
}
