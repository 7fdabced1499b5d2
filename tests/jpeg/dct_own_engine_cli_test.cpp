// pdfcodec decode/info DCT --engine own, run as a user runs them, against
// libjpeg's component decode of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "libjpeg_reference.h"
#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using jpegtest::Bytes;
using testsupport::Shell;

// Runs the command through the shell and returns its standard output as bytes. A non-zero exit
// status is reported with EXPECT, so the test carries on and the later size checks show the
// damage.
Bytes ToolOutput(const std::string& command) {
  const testsupport::ShellRun r = Shell(command);
  EXPECT_EQ(r.status, 0) << command;
  return Bytes(r.out.begin(), r.out.end());
}

// Gives the largest absolute difference between bytes at the same index, over the shorter length
// only, so callers assert equal sizes first. For {10, 200} against {13, 190} it gives 10.
int MaxDifference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// Each shared file goes through the command-line tool and through libjpeg's component decode.
// Sizes must agree exactly, and a PSNR of at least 40 dB with no byte off by more than 8 leaves
// room only for rounding differences.
TEST(DctOwnEngineCli, SharedFilesDecodeLikeLibjpegComponents) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "jpeg";
  for (const char* name : {"grayscale_mcu.jpg", "odd-restart.jpg", "rgb24.jpg", "successive_approximation.jpg",
                           "ycck-2111.jpg"}) {
    const std::string path = (dir / name).string();
    const jpegtest::Decoded ref = jpegtest::LibjpegDecodeComponents(testsupport::ReadFile(path));
    ASSERT_TRUE(ref.ok) << name;
    const Bytes own = ToolOutput("$PDFCODEC decode DCT --engine own '" + path + "'");
    ASSERT_EQ(own.size(), ref.pixels.size()) << name;
    EXPECT_GE(jpegtest::Psnr(own, ref.pixels), 40.0) << name;
    EXPECT_LE(MaxDifference(own, ref.pixels), 8) << name;
  }
}

TEST(DctOwnEngineCli, PnmConvertsYCbCrToRgb) {
  // 4:4:4, so that only the inverse DCT and the colour conversion differ
  // from libjpeg's own RGB decode.
  const int w = 48, h = 32;
  jpegtest::EncodeOptions o;
  o.h_sampling = o.v_sampling = 1;
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(w, h, 3), w, h, 3, 2 /* JCS_RGB */, o);
  const auto path = std::filesystem::path(testsupport::ScratchFile("own-engine", "444.jpg"));
  // The file is written to scratch space so the tool can read it by path, and it is removed at the
  // end of the test.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  const Bytes ppm = ToolOutput("$PDFCODEC decode DCT --engine own --pnm '" + path.string() + "'");
  // This is the header of a binary PPM for a 48 x 32 image with maximum value 255, and the RGB
  // bytes follow it.
  const std::string header = "P6\n48 32\n255\n";
  ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + std::ptrdiff_t(header.size())), header);
  const Bytes rgb(ppm.begin() + std::ptrdiff_t(header.size()), ppm.end());
  const jpegtest::Decoded ref = jpegtest::LibjpegDecode(jpeg);
  ASSERT_EQ(rgb.size(), ref.pixels.size());
  // These bounds are looser than for the component decode, leaving room for the rounding of the
  // colour conversion as well.
  EXPECT_GE(jpegtest::Psnr(rgb, ref.pixels), 38.0);
  EXPECT_LE(MaxDifference(rgb, ref.pixels), 10);

  // --rect: exactly those samples of the whole raw decode.
  const Bytes raw = ToolOutput("$PDFCODEC decode DCT --engine own '" + path.string() + "'");
  // The rectangle starts at column 5, row 7, and is 20 wide and 300 high. The height is cut to the
  // 25 rows left, each 20 x 3 = 60 bytes. Row y must equal the raw decode from byte ((y + 7) x 48
  // + 5) x 3, so row 0 starts at byte 1023.
  const Bytes part = ToolOutput("$PDFCODEC decode DCT --engine own --rect 5,7,20,300 '" + path.string() + "'");
  ASSERT_EQ(part.size(), std::size_t{20} * (h - 7) * 3);  // clipped to the image
  for (int y = 0; y < h - 7; ++y)
    ASSERT_TRUE(std::equal(part.begin() + y * 60, part.begin() + (y + 1) * 60,
                           raw.begin() + ((y + 7) * w + 5) * 3))
        << "row " << y;
  std::filesystem::remove(path);
}

TEST(DctOwnEngineCli, InfoAndUsage) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = (testsupport::SharedTestData() / "jpeg").string();
  EXPECT_EQ(Shell("$PDFCODEC info DCT --engine own '" + dir + "/rgb24.jpg'").out,
            "width: 127\nheight: 64\ncomponents: 3\nbits: 8\ncolorspace: YCbCr (2)\ndpi: 72 x 72\n"
            "type: 0x10 baseline\n");
  // tail -1 keeps only the last line of the info output, the type.
  EXPECT_EQ(Shell("$PDFCODEC info DCT --engine own '" + dir + "/successive_approximation.jpg' | tail -1").out,
            "type: 0x01 progressive\n");
  // 12-bit samples are refused by the own engine with its code.
  EXPECT_EQ(Shell("$PDFCODEC decode DCT --engine own '" + dir + "/12-bit.jpg' 2>&1 >/dev/null | head -c 20").out,
            "pdfcodec: 0x820504b0");
  // Usage errors exit with status 2: --mode together with --engine own, --rect without --engine
  // own, and an unknown engine name.
  EXPECT_EQ(Shell("$PDFCODEC decode DCT --engine own --mode 1 '" + dir + "/rgb24.jpg' 2>/dev/null").status, 2);
  EXPECT_EQ(Shell("$PDFCODEC decode DCT --rect 0,0,1,1 '" + dir + "/rgb24.jpg' 2>/dev/null").status, 2);
  EXPECT_EQ(Shell("$PDFCODEC decode DCT --engine other '" + dir + "/rgb24.jpg' 2>/dev/null").status, 2);
}

}  // namespace
