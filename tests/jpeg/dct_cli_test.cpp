// pdfcodec's DCT commands, run through a shell like a user runs them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_files.h"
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

using Bytes = std::vector<std::uint8_t>;

using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

// A small grey JPEG made by the tool whose frame header is then made to
// claim width x height, cut after its first scan bytes (1 KB or so, like a
// hostile or broken file).
Bytes TruncatedJpegClaiming(const TempDir& tmp, std::uint16_t width, std::uint16_t height) {
  std::string pgm = "P5\n64 64\n255\n";
  for (int i = 0; i < 64 * 64; ++i) pgm += static_cast<char>(i * 7);
  Spit(tmp.path / "small.pgm", Bytes(pgm.begin(), pgm.end()));
  ShellRun r = Shell("$PDFCODEC encode DCT --pnm " + (tmp.path / "small.pgm").string());
  Bytes jpeg(r.out.begin(), r.out.end());
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  jpeg.resize(jpeg.size() - 200);
  return jpeg;
}

// Runs the tool with `arguments` (output to /dev/null, standard error to
// err) in a child of its own and returns the child's peak resident memory
// in KB, or -1 when it did not exit with 0.
long PeakMemoryOfTool(const std::string& arguments, const std::filesystem::path& err) {
  const std::string command = "exec '" PDFCODEC_BINARY "' " + arguments + " > /dev/null 2> '" + err.string() + "'";
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

TEST(DctCli, PnmDecodeOfAHugeClaimedImageStreamsInLittleMemory) {
  // The header claims 12000 x 12000 grey (144 MB of rows): the PNM header
  // goes out first and the rows stream after it, so the tool's memory stays
  // far below the image's size. Only the start of the image is in the
  // file; the rest is filled in, with a warning.
  TempDir tmp;
  Spit(tmp.path / "huge.jpg", TruncatedJpegClaiming(tmp, 12000, 12000));
  const long peak_kb = PeakMemoryOfTool("decode DCT --pnm " + (tmp.path / "huge.jpg").string(), tmp.path / "err");
  ASSERT_GT(peak_kb, 0) << "the decode failed";
  RecordProperty("peak_kb", std::to_string(peak_kb));
  EXPECT_LT(peak_kb, 96 * 1024) << "peak resident memory in KB";
  const Bytes err = Slurp(tmp.path / "err");
  EXPECT_NE(std::string(err.begin(), err.end()).find("warning: the JPEG data end early"), std::string::npos);

  ShellRun r = Shell("$PDFCODEC decode DCT --pnm " + (tmp.path / "huge.jpg").string() + " 2>/dev/null | head -c 19");
  EXPECT_EQ(r.out, "P5\n12000 12000\n255\n");
  r = Shell("$PDFCODEC decode DCT --pnm " + (tmp.path / "huge.jpg").string() + " 2>/dev/null | wc -c");
  EXPECT_EQ(std::atol(r.out.c_str()), 12000L * 12000 + 19);
}

TEST(DctCli, WholeFilesDecodeWithoutWarning) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = (testsupport::SharedTestData() / "jpeg").string();
  for (const char* jpeg : {"rgb24.jpg", "grayscale_mcu.jpg", "12-bit.jpg"}) {
    ShellRun r = Shell("$PDFCODEC decode DCT '" + dir + "/" + jpeg + "' 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << jpeg;
    EXPECT_EQ(r.out, "") << jpeg;
  }
}

TEST(DctCli, ColorTransformNamesTheSourceSpace) {
  // An RGB image encoded by us (YCbCr inside, JFIF marker). ColorTransform 1
  // is what the marker says already; ColorTransform 0 takes the components
  // as R, G, B, so the decoded "RGB" is the YCbCr data itself: grey pixels
  // then come out with Cb = Cr = 128.
  TempDir tmp;
  std::string ppm = "P6\n16 16\n255\n";
  for (int i = 0; i < 16 * 16; ++i) ppm += std::string(3, static_cast<char>(100));
  Spit(tmp.path / "grey.ppm", Bytes(ppm.begin(), ppm.end()));
  ShellRun r = Shell("$PDFCODEC encode DCT --pnm " + (tmp.path / "grey.ppm").string() + " " +
                     (tmp.path / "grey.jpg").string());
  ASSERT_EQ(r.status, 0);
  const std::string jpg = (tmp.path / "grey.jpg").string();
  r = Shell("$PDFCODEC decode DCT --pnm " + jpg + " | tail -c 3 | od -An -tu1");
  const std::string plain = r.out;
  r = Shell("$PDFCODEC decode DCT --pnm --ColorTransform 1 " + jpg + " | tail -c 3 | od -An -tu1");
  EXPECT_EQ(r.out, plain);
  r = Shell("$PDFCODEC decode DCT --pnm --ColorTransform 0 " + jpg + " | tail -c 3 | od -An -tu1");
  EXPECT_EQ(r.out, " 100 128 128\n");
  r = Shell("$PDFCODEC decode DCT --ColorTransform 2 " + jpg + " 2>/dev/null");
  EXPECT_EQ(r.status, 2);
}

TEST(DctCli, SixteenBitAndOddMaxvalPnmEncodeScaledTo8Bits) {
  // The same picture as 8-bit, as 16-bit (maxval 65535) and with maxval
  // 1000: each sample scales to round(v * 255 / maxval), so all three encode
  // to the same JPEG.
  TempDir tmp;
  const int width = 24, height = 8;
  std::string p8 = "P6\n24 8\n255\n", p16 = "P6\n24 8\n65535\n", p1000 = "P6\n24 8\n1000\n";
  for (int i = 0; i < width * height * 3; ++i) {
    const int v = (i * 37) % 256;
    p8 += static_cast<char>(v);
    const int wide = v * 257;  // exactly v after scaling
    p16 += static_cast<char>(wide >> 8);
    p16 += static_cast<char>(wide & 0xFF);
    const int thousand = (v * 1000 + 127) / 255;  // rounds back to v
    p1000 += static_cast<char>(thousand >> 8);
    p1000 += static_cast<char>(thousand & 0xFF);
  }
  Spit(tmp.path / "8.ppm", Bytes(p8.begin(), p8.end()));
  Spit(tmp.path / "16.ppm", Bytes(p16.begin(), p16.end()));
  Spit(tmp.path / "1000.ppm", Bytes(p1000.begin(), p1000.end()));
  for (const char* filter : {"DCT", "JPX"}) {
    SCOPED_TRACE(filter);
    const std::string encode = std::string("$PDFCODEC encode ") + filter + " --pnm ";
    ShellRun r = Shell(encode + (tmp.path / "8.ppm").string() + " | od -An -tx1");
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(Shell(encode + (tmp.path / "16.ppm").string() + " | od -An -tx1").out, r.out);
    EXPECT_EQ(Shell(encode + (tmp.path / "1000.ppm").string() + " | od -An -tx1").out, r.out);
    // Fewer samples than the header announces (two bytes each here).
    EXPECT_EQ(Shell("printf 'P5\\n4 4\\n65535\\n0123456789' | " + encode + " 2>/dev/null >/dev/null").status, 1);
  }
}

}  // namespace
