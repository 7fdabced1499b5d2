// pdfcodec's JPX commands as a user runs them, checked against OpenJPEG's
// decodes of the shared files and against OpenJPEG reading our output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "jpeg2000_support.h"
#include "test_data.h"

namespace {

using namespace j2ktest;
namespace fs = std::filesystem;

// status is the exit code, or -1 when the process did not exit normally; out holds standard output
// and standard error together.
struct ToolRun {
  int status;
  std::string out;
};

class JpxTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id so separate test processes use separate directories; TearDown removes it
    // with all files written into it.
    dir_ = fs::temp_directory_path() / ("jpx_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Temp(const std::string& name) const { return dir_ / name; }

  // Runs pdfcodec with the arguments; its standard output goes to a file.
  ToolRun Run(const std::string& arguments) const {
    const fs::path out = Temp("stdout");
    // Only the binary and the output file are quoted here, so callers must single-quote the paths
    // inside arguments; 2>&1 puts error messages into the same file.
    const std::string command = std::string("'") + PDFCODEC_BINARY + "' " + arguments + " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    // WEXITSTATUS is read only when WIFEXITED holds.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
  }

  fs::path dir_;
};

fs::path Jpx(const std::string& name) { return testsupport::SharedTestData() / "jpx" / name; }

TEST_F(JpxTool, DecodesSharedFilesToTheirPnm) {
  REQUIRE_SHARED_TESTDATA();
  struct Case {
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      {"gray-lossless.j2k", "gray-lossless.expected.pgm"},
      {"rgb24-lossless.j2k", "rgb24-lossless.expected.ppm"},
      {"indexed-small.jp2", "indexed-small.opj.pnm"},
      {"kakadu-lossless-gray-u8-prog1-layers1-res6.jp2", "kakadu-lossless-gray-u8-prog1-layers1-res6.opj.pnm"},
      {"kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2", "kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.opj.pnm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = Temp("out.pnm");
    ASSERT_EQ(Run("decode JPX --pnm '" + Jpx(c.file).string() + "' '" + out.string() + "'").status, 0);
    // Both files are PNM, R,G,B, so samples compare directly with no swap.
    const Pnm ours = ReadPnm(out), theirs = ReadPnm(Jpx(c.expected));
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.components, theirs.components);
    EXPECT_EQ(ours.pixels, theirs.pixels);
  }
  // The four-component file is refused with exit status 1, and the output must contain the code
  // 0x82050003.
  const ToolRun refused = Run("decode JPX --pnm '" + Jpx("jasper-tile4x2-res5.jp2").string() + "' /dev/null");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("0x82050003"), std::string::npos) << refused.out;
}

TEST_F(JpxTool, InfoLines) {
  REQUIRE_SHARED_TESTDATA();
  // Each info line carries the colour space's name and, in parentheses, its number.
  EXPECT_EQ(Run("info JPX '" + Jpx("kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2").string() + "'").out,
            "width: 119\nheight: 101\ncomponents: 3\nbits: 8\ncolorspace: RGB (2)\n");
  EXPECT_EQ(Run("info JPX '" + Jpx("gray-lossless.j2k").string() + "'").out,
            "width: 320\nheight: 240\ncomponents: 1\nbits: 8\ncolorspace: grayscale (1)\n");
}

TEST_F(JpxTool, EncodesPnmThatOpenJpegReads) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* name : {"gray-lossless.expected.pgm", "rgb24-lossless.expected.ppm"}) {
    SCOPED_TRACE(name);
    const Pnm input = ReadPnm(Jpx(name));
    const fs::path coded = Temp("coded.j2k");
    // Rate 10 aims at a tenth of the raw sample bytes.
    ASSERT_EQ(Run("encode JPX --rate 10 --pnm '" + Jpx(name).string() + "' '" + coded.string() + "'").status, 0);
    const Bytes data = testsupport::ReadFile(coded);
    // For the 320 x 240 grey file: 76800 bytes, so the coded size must lie within 7680 ± 768.
    EXPECT_NEAR(static_cast<double>(data.size()), input.pixels.size() / 10.0, input.pixels.size() / 100.0);
    const Image image = OpjDecode(data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->numcomps, input.components);
    // x1 is the image width OpenJPEG read back.
    EXPECT_EQ(image->x1, input.width);
    // Without --rate nothing is lost, and decoding gives the PNM back.
    ASSERT_EQ(Run("encode JPX --pnm '" + Jpx(name).string() + "' '" + coded.string() + "'").status, 0);
    const fs::path back = Temp("back.pnm");
    ASSERT_EQ(Run("decode JPX --pnm '" + coded.string() + "' '" + back.string() + "'").status, 0);
    // Decoding writes R,G,B back out, so the pixels equal the input PNM's.
    EXPECT_EQ(ReadPnm(back).pixels, input.pixels);
  }
}

TEST_F(JpxTool, RawSamplesAndBadOptions) {
  const fs::path raw = Temp("raw.bin");
  {
    std::ofstream f(raw, std::ios::binary);
    // 24 bytes: 4 x 2 pixels of 3 samples, valued 0, 10, ..., 230.
    for (int i = 0; i < 4 * 2 * 3; ++i) f.put(static_cast<char>(i * 10));
  }
  const fs::path coded = Temp("raw.j2k"), back = Temp("raw.out");
  // Raw samples have no header, so the size and colour count come from the options.
  ASSERT_EQ(Run("encode JPX --Columns 4 --Rows 2 --Colors 3 '" + raw.string() + "' '" + coded.string() + "'").status,
            0);
  EXPECT_EQ(Run("info JPX '" + coded.string() + "'").out,
            "width: 4\nheight: 2\ncomponents: 3\nbits: 8\ncolorspace: RGB (2)\n");
  ASSERT_EQ(Run("decode JPX '" + coded.string() + "' '" + back.string() + "'").status, 0);
  EXPECT_EQ(testsupport::ReadFile(back), testsupport::ReadFile(raw));  // B,G,R in and out
  // Exit status 2 for rejected options: 5 x 2 x 3 needs 30 bytes while the file has 24, 2 colours,
  // and a rate above what a uint8_t holds.
  EXPECT_EQ(Run("encode JPX --Columns 5 --Rows 2 --Colors 3 '" + raw.string() + "' /dev/null").status, 2);
  EXPECT_EQ(Run("encode JPX --Colors 2 '" + raw.string() + "' /dev/null").status, 2);
  EXPECT_EQ(Run("encode JPX --rate 256 '" + raw.string() + "' /dev/null").status, 2);
}

}  // namespace
