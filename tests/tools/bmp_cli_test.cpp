// pdfcodec decode BMP: ImageMagick's files against its own decodes, headers
// that lie, and the alpha forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pnm.h"
#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::Shell;

std::string Temp(const std::string& name) { return testsupport::ScratchFile("bmp-cli", name); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The samples of a PPM at the maxval `maxval`, rounded down (ImageMagick
// writes the smallest maxval that holds the image, 1 and 15 for two of the
// files, and reduces the samples that way).
Bytes Samples(const Bytes& ppm, pdfcodec::PnmHeader& h, std::uint32_t maxval = 0) {
  EXPECT_TRUE(pdfcodec::ParsePnmHeader(ppm.data(), ppm.size(), h));
  Bytes samples(ppm.begin() + static_cast<std::ptrdiff_t>(h.header_size), ppm.end());
  if (maxval != 0 && maxval != h.maxval)
    for (auto& s : samples) s = static_cast<std::uint8_t>(s * maxval / h.maxval);
  return samples;
}

TEST(PdfcodecBmp, ImageMagicksFilesDecodeToItsPpms) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "bmp";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const std::string out = Temp(name + ".ppm");
    ASSERT_EQ(Shell("$PDFCODEC decode BMP --pnm " + entry.path().string() + " " + out).status, 0);
    pdfcodec::PnmHeader ours_h, theirs_h;
    const Bytes theirs = Samples(testsupport::ReadFile(dir / (name + ".expected.ppm")), theirs_h);
    const Bytes ours = Samples(testsupport::ReadFile(out), ours_h, theirs_h.maxval);
    EXPECT_EQ(ours_h.width, theirs_h.width);
    EXPECT_EQ(ours_h.height, theirs_h.height);
    ASSERT_EQ(ours.size(), theirs.size());
    // 5- and 6-bit channels: we scale c * 255 / (2^n - 1) rounded down,
    // ImageMagick rounds to nearest; everything else is exact.
    const int tolerance = name.rfind("t16", 0) == 0 ? 1 : 0;
    int off = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const int d = std::abs(int{ours[i]} - int{theirs[i]});
      ASSERT_LE(d, tolerance) << "sample " << i;
      off += d != 0;
    }
    if (tolerance) {
      EXPECT_GT(off, 0);  // the rounding rules do differ on these files
    }
    ++files;
  }
  EXPECT_EQ(files, 8);
}

// A BMP file made here: a BITMAPINFOHEADER, then palette, then pixels.
Bytes MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bpp, std::uint32_t compression,
              const Bytes& palette, const Bytes& pixels, std::uint32_t colours_used = 0) {
  Bytes f = {'B', 'M'};
  auto u32 = [&f](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&f](std::uint16_t v) {
    f.push_back(static_cast<std::uint8_t>(v));
    f.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  u32(static_cast<std::uint32_t>(54 + palette.size() + pixels.size()));
  u32(0);
  u32(static_cast<std::uint32_t>(54 + palette.size()));
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(bpp);
  u32(compression);
  u32(static_cast<std::uint32_t>(pixels.size()));
  u32(2835);
  u32(2835);
  u32(colours_used);
  u32(0);
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

TEST(PdfcodecBmp, TopDownRunLengthAndAlpha) {
  // A 2 x 2 8-bit image with a 2-entry palette, top-down.
  const Bytes palette = {10, 20, 30, 0, 40, 50, 60, 0};
  const std::string top_down = Temp("top-down.bmp");
  WriteFile(top_down, MakeBmp(2, -2, 8, 0, palette, {0, 1, 0, 0, 1, 0, 0, 0}, 2));
  auto r = Shell("$PDFCODEC decode BMP " + top_down);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), (Bytes{30, 20, 10, 60, 50, 40, 60, 50, 40, 30, 20, 10}));

  // RLE8, bottom-up: the first line is the bottom row.
  const std::string rle = Temp("rle.bmp");
  WriteFile(rle, MakeBmp(2, 2, 8, 1, palette, {2, 1, 0, 0, 1, 0, 0, 1}, 2));
  r = Shell("$PDFCODEC decode BMP " + rle);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), (Bytes{30, 20, 10, 0, 0, 0, 60, 50, 40, 60, 50, 40}));

  // --Alpha: a PAM with the given alpha for a palette image.
  r = Shell("$PDFCODEC decode BMP --pnm --Alpha 128 " + top_down);
  ASSERT_EQ(r.status, 0);
  const std::string header = "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  ASSERT_EQ(r.out.substr(0, header.size()), header);
  EXPECT_EQ(static_cast<std::uint8_t>(r.out[header.size() + 3]), 128);
}

TEST(PdfcodecBmp, LyingHeadersAreUsageErrors) {
  const Bytes palette(8, 0);
  Bytes past_end = MakeBmp(2, 2, 8, 0, palette, Bytes(8, 0), 2);
  past_end[10] = 0xFF, past_end[11] = 0xFF;  // pixel offset beyond the file
  Bytes huge = MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, Bytes(8, 0));
  Bytes long_palette = MakeBmp(2, 2, 8, 0, palette, Bytes(8, 0), 200);  // 200 entries announced, 2 there
  Bytes wide_rows = MakeBmp(0x7FFFFFFF, 1, 32, 0, {}, Bytes(8, 0));
  Bytes not_bmp = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes zero_height = MakeBmp(2, 0, 24, 0, {}, Bytes(8, 0));
  Bytes rle_top_down = MakeBmp(2, -2, 8, 1, palette, Bytes(8, 0), 2);
  Bytes bad_depth = MakeBmp(2, 2, 2, 0, {}, Bytes(8, 0));
  const std::pair<const char*, Bytes> cases[] = {
      {"offset past the end", past_end},   {"overflowing size", huge},    {"palette longer than the file", long_palette},
      {"rows too long", wide_rows},        {"not a BMP", not_bmp},         {"zero height", zero_height},
      {"top-down run-length", rle_top_down}, {"depth 2", bad_depth},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const std::string path = Temp("bad.bmp");
    WriteFile(path, bytes);
    auto r = Shell("$PDFCODEC decode BMP " + path + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("pdfcodec: "), std::string::npos) << r.out;
  }
}

TEST(PdfcodecBmp, ShortPixelDataKeepsTheRowsThatAreThere) {
  const Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0};
  const std::string path = Temp("short.bmp");
  WriteFile(path, MakeBmp(2, 3, 8, 0, palette, {1, 1, 0, 0, 0, 0}, 2));  // 1.5 of 3 rows
  auto r = Shell("$PDFCODEC decode BMP " + path + " 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 18u);
  EXPECT_EQ(Bytes(r.out.end() - 6, r.out.end()), (Bytes{6, 5, 4, 6, 5, 4}));  // the bottom row
  EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + 6), Bytes(6, 0));            // missing: black
  r = Shell("$PDFCODEC decode BMP " + path + " 2>&1 >/dev/null");
  EXPECT_NE(r.out.find("warning: the pixel data end early"), std::string::npos) << r.out;
}

}  // namespace
