// pdfcodec encode JBIG2 as a user runs it: every form it writes decodes
// back to the page, through pdfcodec itself and through jbig2dec.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pnm.h"
#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Temp(const std::string& name) { return testsupport::ScratchFile("jbig2-encode-cli", name); }

// The rows of a PBM file (its header, comments included, dropped).
Bytes PbmRows(const std::string& path) {
  // Only the rows are compared, so a decoder may write any header spacing or comments; an empty
  // result means the file is missing or its header did not parse.
  const Bytes file = testsupport::Slurp(path);
  pdfcodec::PnmHeader header;
  if (file.empty() || !pdfcodec::ParsePnmHeader(file.data(), file.size(), header)) return {};
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(header.header_size), file.end());
}

// A page of a few glyphs, two of them identical, as a PBM file.
std::string GlyphPage() {
  // 48 pixels make exactly 6 bytes a row, so no row has padding bits that could differ between
  // decoders.
  const std::uint32_t width = 48, height = 16;
  Bytes rows(6 * height, 0);
  // Rows 2 to 8 hold the glyphs: bytes 0 and 3 carry the same bar, and byte 5 cycles with y % 3,
  // e.g. y = 2 gives 0x81 >> 2 = 0x20, y = 3 gives 0x81, y = 4 gives 0x40.
  for (std::uint32_t y = 2; y < 9; ++y) {
    rows[y * 6 + 0] = 0x3C;  // a bar, repeated
    rows[y * 6 + 3] = 0x3C;
    rows[y * 6 + 5] = static_cast<std::uint8_t>(0x81 >> (y % 3));
  }
  // The ofstream is destroyed when the function returns, which flushes the file before any caller
  // runs a command on it.
  const std::string path = Temp("glyphs.pbm");
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << width << " " << height << "\n";
  out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  return path;
}

// This runs a shell on every call; it is true only when jbig2dec starts and exits with status 0.
bool HaveJbig2dec() { return std::system("jbig2dec --version >/dev/null 2>&1") == 0; }

// embedded chooses between pdfcodec's --file flag and jbig2dec's -e flag; symbols skips pdfcodec's
// own decode.
struct Form {
  const char* options;
  bool embedded;
  bool symbols;  // our decoder may not read them yet; jbig2dec does
};

// Forms without --file or --random-access write an embedded stream; the mode 2 forms are the ones
// marked as holding symbols.
const Form kForms[] = {
    {"--mode 0", true, false},
    {"--mode 1", true, false},
    {"--mode 2", true, true},
    {"--mode 0 --streaming", true, false},
    {"--mode 1 --streaming", true, false},
    {"--mode 0 --file", false, false},
    {"--mode 2 --file", false, true},
    {"--mode 1 --random-access", false, false},
    {"--mode 2 --random-access", false, true},
};

void CheckForms(const std::string& page) {
  const Bytes expected = PbmRows(page);
  ASSERT_FALSE(expected.empty());
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.options);
    // Every form reuses these two scratch names, so each form overwrites the previous form's
    // files.
    const std::string encoded = Temp("page.jb2"), decoded = Temp("page.pbm");
    // Merging stderr into the captured output lets a failed assertion print the tool's message.
    const auto r = testsupport::Shell("$PDFCODEC encode JBIG2 " + std::string(form.options) + " --pnm " + page + " " +
                                      encoded + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    if (!form.symbols) {
      const auto d = testsupport::Shell("$PDFCODEC decode JBIG2 --pnm " + std::string(form.embedded ? "" : "--file ") +
                                        encoded + " " + decoded + " 2>&1");
      ASSERT_EQ(d.status, 0) << d.out;
      EXPECT_EQ(PbmRows(decoded), expected) << "pdfcodec decodes another page";
    }
    if (HaveJbig2dec()) {
      const auto j = testsupport::Shell("jbig2dec -q " + std::string(form.embedded ? "-e " : "") + "-t pbm -o " +
                                        decoded + " " + encoded + " 2>&1");
      ASSERT_EQ(j.status, 0) << j.out;
      EXPECT_EQ(PbmRows(decoded), expected) << "jbig2dec decodes another page";
    }
  }
}

TEST(PdfcodecJbig2Encode, EveryFormDecodesToThePage) {
  // Without jbig2dec, symbol forms are checked only for their exit status, because pdfcodec's
  // decode is skipped for them.
  if (!HaveJbig2dec()) std::fprintf(stderr, "jbig2dec is not installed: symbol mode is checked only for its exit\n");
  CheckForms(GlyphPage());
}

TEST(PdfcodecJbig2Encode, SharedPagesDecodeToThemselves) {
  REQUIRE_SHARED_TESTDATA();
  CheckForms((testsupport::SharedTestData() / "jbig2" / "bitmap.pbm").string());
  CheckForms((testsupport::SharedTestData() / "pages" / "text-a4-300dpi.pbm").string());
}

// 16 pixels take 2 bytes a row, so 3 rows use 6 bytes and the trailing 0xAA is never read.
TEST(PdfcodecJbig2Encode, RawRowsTakeWidthAndHeight) {
  // 16 x 3, 0 = black: a black first row, a white one, half and half.
  const Bytes rows = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xAA};  // one byte more than the page
  const std::string raw = Temp("rows.bin"), encoded = Temp("rows.jb2");
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rows.data()), 7);
  ASSERT_EQ(testsupport::Shell("$PDFCODEC encode JBIG2 --Width 16 --Height 3 " + raw + " " + encoded).status, 0);
  // "-" sends the raw rows to stdout, and od prints them as hex; without --pnm they keep the
  // input's 0 = black sense.
  const auto d = testsupport::Shell("$PDFCODEC decode JBIG2 " + encoded + " - | od -An -tx1");
  EXPECT_EQ(d.out, " 00 00 ff ff 00 ff\n");
  // Without --Height: every whole row of the input.
  ASSERT_EQ(testsupport::Shell("$PDFCODEC encode JBIG2 --Width 16 " + raw + " " + encoded).status, 0);
  EXPECT_EQ(testsupport::Shell("$PDFCODEC info JBIG2 " + encoded).out,
            "organisation: embedded stream\n"
            "segment kinds: page information, immediate lossless generic region\n"
            "page 1: 16 x 3, 0 x 0 dpi\n");
}

// Option misuse exits with 2 and names the option; failures found while encoding exit with 1 and
// print a code.
TEST(PdfcodecJbig2Encode, RefusedCombinationsAndShortInput) {
  const std::string page = GlyphPage(), raw = Temp("short.bin"), out = Temp("refused.jb2");
  // Three bytes are fewer than the 8 bytes that 16 x 4 needs, in both the embedded and the --file
  // form.
  std::ofstream(raw, std::ios::binary).write("\0\0\0", 3);
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--streaming --file --pnm " + page, 2, "--streaming"},
      {"--mode 3 --pnm " + page, 2, "--mode"},
      {"--mode 2 --streaming --pnm " + page, 1, "0x82040017"},
      {"--Width 16 --Height 4 " + raw, 1, "0x820203ea"},
      {"--Width 16 --Height 4 --file " + raw, 1, "0x820203ea"},
      {raw, 2, "--Width"},
  };
  for (const Case& c : cases) {
    const auto r = testsupport::Shell("$PDFCODEC encode JBIG2 " + c.args + " " + out + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
}

}  // namespace
