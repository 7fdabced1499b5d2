// RunLength, LZW and Flate through pdfcodec, with PNG predictors checked
// against libpng and the TIFF predictor against libtiff.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;
using testsupport::ShellRun;

using Bytes = std::vector<std::uint8_t>;

using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

// An RGB image with smooth areas and noise, so every PNG filter type wins
// somewhere.
Bytes TestImage(std::uint32_t width, std::uint32_t height) {
  // The fixed seed makes the image the same on every run, so both sides and any failure can be
  // reproduced.
  std::mt19937 rng(11);
  Bytes rgb(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    std::size_t x = (i / 3) % width, y = i / 3 / width;
    // The top half is a gradient, x * 2 + y plus 40 per channel, wrapping at 256; for x 3, y 1,
    // green is 6 + 1 + 40 = 47. The bottom half is random bytes.
    rgb[i] = static_cast<std::uint8_t>(y < height / 2 ? x * 2 + y + i % 3 * 40 : rng() % 256);
  }
  return rgb;
}

// libpng writes the image with all filters; returns its IDAT data.
Bytes LibpngIdat(const Bytes& rgb, std::uint32_t width, std::uint32_t height) {
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The write callback appends to file, so the whole PNG is built in memory.
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // With every filter allowed, libpng chooses a filter per row, so its data mix the filter types.
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rgb.data() + std::size_t{y} * width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  Bytes idat;
  // The walk starts past the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, n
  // data bytes and a 4-byte CRC, hence 12 + n. Every IDAT's data is joined, because the zlib
  // stream may span several chunks.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::uint32_t n = static_cast<std::uint32_t>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &file[at + 8], &file[at + 8 + n]);
    at += 12 + n;
  }
  return idat;
}

// libpng reads a PNG made of our IDAT data; returns its RGB rows.
Bytes LibpngDecode(const Bytes& idat, std::uint32_t width, std::uint32_t height) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&file](const char* type, const Bytes& data) {
    // The chunk length is written as four big-endian bytes.
    for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<std::uint8_t>(data.size() >> s));
    std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, which is why it starts at start.
    uLong crc = crc32(0, &file[start], static_cast<uInt>(file.size() - start));
    for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<std::uint8_t>(crc >> s));
  };
  // Width and height fill only their low 16 bits, which is enough for images under 65536. They are
  // followed by bit depth 8, colour type 2 (RGB), and zero for compression, filter and interlace.
  chunk("IHDR", {0, 0, static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 0, 0,
                 static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height), 8, 2, 0, 0, 0});
  chunk("IDAT", idat);
  chunk("IEND", {});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A decode failure returns an empty vector, which then fails the comparison with rgb.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

TEST(PdfcodecGeneral, SharedFilesDecodeAndRoundTrip) {
  REQUIRE_SHARED_TESTDATA();
  auto dir = testsupport::SharedTestData() / "filters";
  // Each file is decoded from its stored encoded copy, then round-tripped through our own encoder;
  // both must match the plain file under cmp.
  for (const char* name : {"license.txt", "page.pbm"}) {
    const std::string plain = "'" + (dir / name).string() + "'";
    for (auto [filter, extension] : {std::pair{"LZW", ".lzw"}, {"RL", ".rl"}, {"Fl", ".flate"}}) {
      SCOPED_TRACE(std::string(filter) + " " + name);
      ShellRun r = Shell("$PDFCODEC decode " + std::string(filter) + " '" + (dir / name).string() + extension +
                         "' | cmp - " + plain);
      EXPECT_EQ(r.status, 0) << r.out;
      r = Shell("$PDFCODEC encode " + std::string(filter) + " " + plain + " | $PDFCODEC decode " + filter +
                " | cmp - " + plain);
      EXPECT_EQ(r.status, 0) << r.out;
    }
  }
}

TEST(PdfcodecGeneral, PngPredictorsAgainstLibpng) {
  const std::uint32_t width = 97, height = 40;
  const Bytes rgb = TestImage(width, height);
  TempDir tmp;
  Spit(tmp.path / "idat", LibpngIdat(rgb, width, height));
  Spit(tmp.path / "rgb", rgb);
  const std::string layout = " --Colors 3 --BitsPerComponent 8 --Columns " + std::to_string(width) + " ";
  // Predictor 15 reads rows that each begin with their own PNG filter byte, which is how libpng's
  // zlib stream is laid out.
  ShellRun r = Shell("$PDFCODEC decode Fl --Predictor 15" + layout + (tmp.path / "idat").string() + " | cmp - " +
                     (tmp.path / "rgb").string());
  EXPECT_EQ(r.status, 0) << r.out;

  // Our filtered rows, deflated or LZW-coded, restore to the same image;
  // the Flate ones also read back in libpng.
  for (int predictor = 10; predictor <= 15; ++predictor) {
    SCOPED_TRACE(predictor);
    const std::string p = " --Predictor " + std::to_string(predictor) + layout;
    r = Shell("$PDFCODEC encode Fl" + p + (tmp.path / "rgb").string() + " " + (tmp.path / "ours").string());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(LibpngDecode(Slurp(tmp.path / "ours"), width, height), rgb);
    r = Shell("$PDFCODEC encode LZW" + p + (tmp.path / "rgb").string() + " | $PDFCODEC decode LZW --Predictor 12" +
              layout + "| cmp - " + (tmp.path / "rgb").string());
    EXPECT_EQ(r.status, 0) << r.out;
  }
  // 3 is not a valid predictor, so this is a usage error, exit 2.
  r = Shell("$PDFCODEC decode Fl --Predictor 3 </dev/null 2>&1");
  EXPECT_EQ(r.status, 2);
}

// libtiff writes a strip of one image (LZW or Deflate, predictor 2) to
// `tiff`, or with raw_strip set takes that strip as it stands; then reads the
// file back decoded. 16-bit samples in the image are big-endian, as in PDF.
Bytes LibtiffStrip(const std::filesystem::path& tiff, const Bytes& image, std::uint32_t width, std::uint32_t height,
                   int colors, int bits, bool lzw, const Bytes* raw_strip) {
  auto swapped = [bits](Bytes samples) {  // libtiff's samples are in the machine's (little-endian) order
    if (bits == 16)
      TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(samples.data()), static_cast<tmsize_t>(samples.size() / 2));
    return samples;
  };
  TIFF* tif = TIFFOpen(tiff.c_str(), "wb");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, colors);
  // The whole image is one strip, so the raw strip is exactly one compressed stream for our
  // decoder.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Adobe Deflate is a zlib stream, the same form as Flate data.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // Our encoded bytes are stored unchanged as the strip, so libtiff has to decode pdfcodec's
  // output itself.
  if (raw_strip) {
    TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(raw_strip->data()), static_cast<tmsize_t>(raw_strip->size()));
  } else {
    Bytes native = swapped(image);
    TIFFWriteEncodedStrip(tif, 0, native.data(), static_cast<tmsize_t>(native.size()));
  }
  TIFFClose(tif);
  tif = TIFFOpen(tiff.c_str(), "r");
  Bytes back(image.size());
  TIFFReadEncodedStrip(tif, 0, back.data(), static_cast<tmsize_t>(back.size()));
  TIFFClose(tif);
  // The decoded samples are swapped back to big-endian before they are compared with the image.
  return swapped(back);
}

Bytes RawStripOf(const std::filesystem::path& tiff) {
  TIFF* tif = TIFFOpen(tiff.c_str(), "r");
  Bytes strip(static_cast<std::size_t>(TIFFRawStripSize(tif, 0)));
  TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return strip;
}

TEST(PdfcodecGeneral, TiffPredictorAgainstLibtiff) {
  const std::uint32_t width = 97, height = 40;
  TempDir tmp;
  for (int bits : {8, 16}) {
    for (bool lzw : {true, false}) {
      SCOPED_TRACE(std::to_string(bits) + (lzw ? " LZW" : " Flate"));
      // For 16 bits, doubling the byte width gives each row width * 3 samples of two bytes.
      Bytes image = TestImage(width * bits / 8, height);  // 8 or 16 bits per component, RGB
      const std::string filter = lzw ? " LZW" : " Fl";
      const std::string layout = " --Predictor 2 --Colors 3 --BitsPerComponent " + std::to_string(bits) +
                                 " --Columns " + std::to_string(width) + " ";
      Spit(tmp.path / "image", image);
      // libtiff's strip decodes to the image.
      EXPECT_EQ(LibtiffStrip(tmp.path / "theirs.tif", image, width, height, 3, bits, lzw, nullptr), image);
      // libtiff's compressed strip, without the TIFF wrapper, is what pdfcodec decodes.
      Spit(tmp.path / "strip", RawStripOf(tmp.path / "theirs.tif"));
      ShellRun r = Shell("$PDFCODEC decode" + filter + layout + (tmp.path / "strip").string() + " | cmp - " +
                         (tmp.path / "image").string());
      EXPECT_EQ(r.status, 0) << r.out;
      // Ours reads back in libtiff.
      r = Shell("$PDFCODEC encode" + filter + layout + (tmp.path / "image").string() + " " +
                (tmp.path / "ours").string());
      ASSERT_EQ(r.status, 0) << r.out;
      const Bytes ours = Slurp(tmp.path / "ours");
      EXPECT_EQ(LibtiffStrip(tmp.path / "ours.tif", image, width, height, 3, bits, lzw, &ours), image);
    }
  }
  // libtiff has no predictor below 8 bits: 1-bit rows make the round trip.
  Spit(tmp.path / "bits", TestImage(13, 9));
  ShellRun r = Shell("$PDFCODEC encode Fl --Predictor 2 --BitsPerComponent 1 --Columns 104 " +
                     (tmp.path / "bits").string() + " | $PDFCODEC decode Fl --Predictor 2 --BitsPerComponent 1 " +
                     "--Columns 104 | cmp - " + (tmp.path / "bits").string());
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(PdfcodecGeneral, ResultCodesAndEmptyInput) {
  // In RunLength a byte of 5 starts a literal run of six bytes, but none follow, so decoding fails
  // with exit 1 and prints the code.
  ShellRun r = Shell("printf '\\005' | $PDFCODEC decode RL 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("0x82050017"), std::string::npos) << r.out;
  // Even empty input produces a three-byte LZW stream, checked byte for byte.
  r = Shell("$PDFCODEC encode LZW </dev/null | od -An -tx1");
  EXPECT_EQ(r.out, " 80 40 40\n");
  // Flate data cut short: the part decoded is kept and a warning printed.
  r = Shell("seq 1 20000 | $PDFCODEC encode Fl | head -c 2000 | $PDFCODEC decode Fl 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("warning"), std::string::npos) << r.out;
}

}  // namespace
