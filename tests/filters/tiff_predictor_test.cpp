/*
 * Tests the TIFF horizontal predictor row functions against hand-worked rows, random round trips
 * at every supported depth, and libtiff in both directions through LZW and Flate. Layout describes
 * one row. TiffFile owns a temporary file path that is removed on destruction, and its Open sets
 * the image tags when writing. In the libtiff test, images first go through libtiff's own encoder
 * and our decoders, then through our predictor and encoders and libtiff's decoder.
 */
#include "pdfcodecs/filters/tiff_predictor.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "filter_run.h"
#include "pdfcodecs/filters/flate.h"
#include "pdfcodecs/filters/lzw_filters.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::RunFilter;

struct Layout {
  std::uint32_t columns;
  std::uint8_t colors;
  std::uint8_t bits;
  // Rows are padded to whole bytes. For example, 10 columns of 1 bit give (10 + 7) / 8 = 2 bytes,
  // and 3 columns × 2 colors × 2 bits = 12 bits also give 2 bytes.
  std::size_t RowBytes() const { return (std::size_t{columns} * colors * bits + 7) / 8; }
};

TEST(TiffPredictor, KnownRows) {
  struct Case {
    Layout layout;
    Bytes plain;
    Bytes predicted;
  };
  // Worked through for 8-bit RGB: the second red is 11 - 10 = 1, its green is 19 - 20 = 0xFF
  // modulo 256, and the third red is 0 - 11 = 0xF5. For 4 bits, the samples 3, A, 2 become 3, 7
  // and (2 - A) & 0xF = 8, and the padding nibble F is untouched.
  const Case cases[] = {
      // 8-bit RGB: each component against the same component one pixel left.
      {{3, 3, 8}, {10, 20, 30, 11, 19, 30, 0, 255, 1}, {10, 20, 30, 1, 0xFF, 0, 0xF5, 0xEC, 0xE3}},
      // 16-bit grey, big-endian, modulo 2^16.
      {{3, 1, 16}, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF}, {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
      // 1-bit: the difference is an exclusive or; the six padding bits stay.
      {{10, 1, 1}, {0b11001011, 0b10'101010}, {0b10101110, 0b01'101010}},
      // 2-bit pairs (colors 2) and 4-bit samples with a padding nibble.
      {{3, 2, 2}, {0b00011011, 0b1101'0000}, {0b00011010, 0b0110'0000}},
      {{3, 1, 4}, {0x3A, 0x2F}, {0x37, 0x8F}},
      // A single pixel has nothing to its left.
      {{1, 3, 8}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layout.columns) + "x" + std::to_string(c.layout.colors) + " at " +
                 std::to_string(c.layout.bits));
    Bytes row = c.plain;
    Predict_TIFF_row(c.layout.columns, c.layout.colors, c.layout.bits, row.data());
    EXPECT_EQ(row, c.predicted);
    // Unpredicting the predicted row must restore the plain bytes exactly, so each case checks
    // both directions.
    UnPredict_TIFF_row(c.layout.columns, c.layout.colors, c.layout.bits, row.data());
    EXPECT_EQ(row, c.plain);
  }
  // Sample sizes the predictor does not define leave the row alone.
  Bytes row = {1, 2, 3};
  // A 3-bit sample size is not handled, and the row must come back byte for byte unchanged.
  UnPredict_TIFF_row(3, 1, 3, row.data());
  EXPECT_EQ(row, (Bytes{1, 2, 3}));
}

TEST(TiffPredictor, RoundTripsEveryDepth) {
  std::mt19937 rng(2);
  for (std::uint8_t bits : {1, 2, 4, 8, 16})
    for (std::uint8_t colors : {1, 3, 4})
      for (std::uint32_t columns : {1u, 7u, 33u}) {
        Layout layout{columns, colors, bits};
        Bytes plain(layout.RowBytes());
        for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
        Bytes row = plain;
        Predict_TIFF_row(columns, colors, bits, row.data());
        UnPredict_TIFF_row(columns, colors, bits, row.data());
        EXPECT_EQ(row, plain) << int{bits} << " " << int{colors} << " " << columns;
      }
}

// libtiff is the independent coder: it writes strips with its own
// horizontal differencing, and reads strips we made.
class TiffFile {
 public:
  // The process id plus a static counter make each path unique, so the two TiffFile objects alive
  // in one test case never share a file.
  TiffFile()
      : path_((std::filesystem::temp_directory_path() /
               ("pdfcodecs-predictor-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".tif"))
                  .string()) {}
  ~TiffFile() { std::filesystem::remove(path_); }
  // "wb": big-endian, the byte order of 16-bit samples in PDF.
  TIFF* Open(const char* mode, const Layout& l, std::uint32_t rows, std::uint16_t compression) const {
    TIFF* tif = TIFFOpen(path_.c_str(), mode);
    if (!tif) return nullptr;
    // Tags are set only for writing; a file opened for reading takes them from the file. With one
    // strip holding all rows, the whole image is strip 0.
    if (mode[0] == 'w') {
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, l.columns);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, l.bits);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, l.colors);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
      TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    return tif;
  }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

// Adapts LZWDecode's argument order to the (out, in, count, position) shape that RunFilter calls.
QKRESULT Lzw(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  return LZWDecode(out, in, position, count, 1);
}
// Adapts DeflateBuff's argument order to the (out, in, count, position) shape that RunFilter
// calls.
QKRESULT Deflate(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  return DeflateBuff(out, in, 6, count, position);
}

TEST(TiffPredictor, MatchesLibtiffInBothDirections) {
  std::mt19937 rng(16);
  const std::uint32_t rows = 23;
  for (std::uint16_t compression : {COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    for (const Layout& layout : {Layout{37, 3, 8}, Layout{19, 3, 16}, Layout{50, 1, 8}, Layout{21, 4, 16}}) {
      SCOPED_TRACE(std::string(compression == COMPRESSION_LZW ? "LZW " : "Flate ") + std::to_string(layout.colors) +
                   " colors at " + std::to_string(layout.bits));
      // Smooth rows with noise, so that differencing matters.
      Bytes image(layout.RowBytes() * rows);
      // A ramp of i / 5 plus noise from 0 to 3 keeps neighbouring samples close. The predicted
      // differences are therefore small and differ clearly from the raw bytes.
      for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 5 + rng() % 4);

      // libtiff takes and gives 16-bit samples in the machine's (little-endian) order.
      auto native = [&](Bytes samples) {
        // 16-bit samples are byte-swapped. The same lambda converts our big-endian image for
        // libtiff and converts libtiff's output back.
        if (layout.bits == 16)
          TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(samples.data()), static_cast<tmsize_t>(samples.size() / 2));
        return samples;
      };

      // libtiff encodes; we decode and undo the predictor row by row.
      TiffFile written;
      TIFF* tif = written.Open("wb", layout, rows, compression);
      ASSERT_NE(tif, nullptr);
      Bytes for_libtiff = native(image);
      ASSERT_GE(TIFFWriteEncodedStrip(tif, 0, for_libtiff.data(), static_cast<tmsize_t>(for_libtiff.size())), 0);
      TIFFClose(tif);
      tif = written.Open("r", layout, rows, compression);
      ASSERT_NE(tif, nullptr);
      // The raw strip is libtiff's compressed data with the predictor still applied. Our decoder
      // therefore inflates it, and each row is unpredicted separately, starting at r × RowBytes.
      Bytes strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
      ASSERT_EQ(TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())),
                static_cast<tmsize_t>(strip.size()));
      TIFFClose(tif);
      auto decoded = RunFilter(compression == COMPRESSION_LZW ? Lzw : InflateBuff, strip);
      ASSERT_EQ(decoded.output.size(), image.size());
      for (std::size_t r = 0; r < rows; ++r)
        UnPredict_TIFF_row(layout.columns, layout.colors, layout.bits, decoded.output.data() + r * layout.RowBytes());
      EXPECT_EQ(decoded.output, image);

      // We predict and encode; libtiff decodes.
      Bytes predicted = image;
      for (std::size_t r = 0; r < rows; ++r)
        Predict_TIFF_row(layout.columns, layout.colors, layout.bits, predicted.data() + r * layout.RowBytes());
      auto encoded = RunFilter(compression == COMPRESSION_LZW ? LZWEncode : Deflate, predicted);
      ASSERT_EQ(encoded.code, 0);
      TiffFile ours;
      tif = ours.Open("wb", layout, rows, compression);
      ASSERT_NE(tif, nullptr);
      // Writing our encoded bytes as a raw strip makes libtiff do the decompression and undo the
      // predictor, as the PREDICTOR_HORIZONTAL tag tells it to.
      TIFFWriteRawStrip(tif, 0, encoded.output.data(), static_cast<tmsize_t>(encoded.output.size()));
      TIFFClose(tif);
      tif = ours.Open("r", layout, rows, compression);
      ASSERT_NE(tif, nullptr);
      Bytes back(image.size());
      EXPECT_EQ(TIFFReadEncodedStrip(tif, 0, back.data(), static_cast<tmsize_t>(back.size())),
                static_cast<tmsize_t>(back.size()));
      TIFFClose(tif);
      EXPECT_EQ(native(back), image);
    }
  }
}

}  // namespace
