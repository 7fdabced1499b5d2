// pdfcodec's DCT commands, run through a shell like a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;
using testsupport::ShellRun;

TEST(DctCli, SharedFilesDecodeExactlyWithPnm) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = (testsupport::SharedTestData() / "jpeg").string();
  const std::pair<const char*, const char*> cases[] = {
      {"grayscale_mcu.jpg", "grayscale_mcu.djpeg.pnm"}, {"odd-restart.jpg", "odd-restart.djpeg.pnm"},
      {"rgb24.jpg", "rgb24.djpeg.pnm"}, {"successive_approximation.jpg", "successive_approximation.djpeg.pnm"},
      {"12-bit.jpg", "12-bit.expected8.ppm"},
  };
  for (const auto& [jpeg, expected] : cases) {
    for (const char* extra : {"", "--mode 1"}) {
      ShellRun r = Shell("$PDFCODEC decode DCT --pnm " + std::string(extra) + " '" + dir + "/" + jpeg +
                         "' | cmp - '" + dir + "/" + expected + "' && echo same");
      EXPECT_EQ(r.out, "same\n") << jpeg << " " << extra;
    }
  }
  ShellRun info = Shell("$PDFCODEC info DCT '" + dir + "/12-bit.jpg'");
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out, "width: 320\nheight: 240\ncomponents: 3\nbits: 12\ncolorspace: YCbCr (3)\n");
}

TEST(DctCli, EncodeAndDecodeShapes) {
  // 4 x 2 grey from raw bytes, 2 x 1 RGB from a PPM; sizes survive, and the
  // raw decode has the right byte count per colour space.
  struct Case {
    const char* command;
    const char* expected;
  };
  const Case cases[] = {
      {"printf 'ABCDEFGH' | $PDFCODEC encode DCT --Columns 4 --Rows 2 --quality 90 | $PDFCODEC info DCT -",
       "width: 4\nheight: 2\ncomponents: 1\nbits: 8\ncolorspace: grayscale (1)\n"},
      {"printf 'P6\\n2 1\\n255\\nabcdef' | $PDFCODEC encode DCT --pnm | $PDFCODEC decode DCT --pnm | head -c 11",
       "P6\n2 1\n255\n"},
      {"printf 'P6\\n2 1\\n255\\nabcdef' | $PDFCODEC encode DCT --pnm | $PDFCODEC decode DCT --ColorSpace 1 | wc -c",
       "2\n"},
      {"printf 'P6\\n2 1\\n255\\nabcdef' | $PDFCODEC encode DCT --pnm | $PDFCODEC decode DCT --mode 0 2>&1 >/dev/null "
       "| head -c 21",
       "pdfcodec: 0x82050005 "},
  };
  for (const auto& c : cases) {
    ShellRun r = Shell(c.command);
    EXPECT_EQ(r.out, c.expected) << c.command;
  }
  EXPECT_EQ(Shell("printf 'x' | $PDFCODEC decode DCT 2>/dev/null").status, 1);
  EXPECT_EQ(Shell("printf 'x' | $PDFCODEC encode DCT 2>/dev/null").status, 2);
}

}  // namespace
