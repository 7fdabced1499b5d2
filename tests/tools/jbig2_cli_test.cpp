// pdfcodec info/decode JBIG2 as a user runs them, on the shared files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

std::string Temp(const std::string& name) { return testsupport::ScratchFile("jbig2-cli", name); }

std::string Jbig2Dir() { return (testsupport::SharedTestData() / "jbig2").string() + "/"; }

TEST(PdfcodecJbig2, InfoListsOrganisationAndPages) {
  REQUIRE_SHARED_TESTDATA();
  const auto random = testsupport::Shell("$PDFCODEC info JBIG2 " + Jbig2Dir() + "bitmap-randomaccess.jbig2");
  EXPECT_EQ(random.status, 0);
  EXPECT_EQ(random.out,
            "organisation: random-access\nsegment kinds: page information, immediate lossless generic region, end of "
            "page, end of file\npage 1: 399 x 400, 0 x 0 dpi\n");
  const auto annex = testsupport::Shell("$PDFCODEC info JBIG2 " + Jbig2Dir() + "annex-h.jbig2");
  EXPECT_EQ(annex.out,
            "organisation: sequential\nsegment kinds: symbol dictionary, page information, immediate lossless text "
            "region, immediate lossless generic region, pattern dictionary, immediate lossless halftone region, end "
            "of page, end of file\npage 1: 64 x 56, 0 x 0 dpi\npage 2: 64 x 56, 0 x 0 dpi\n"
            "page 3: 37 x 8, 0 x 0 dpi\n");
}

TEST(PdfcodecJbig2, InfoGivesTheHeightOfAStripedPage) {
  // A sequential file: page 1 of 640 x unknown height in stripes of at
  // most 128 rows at 300 dpi, end of stripe at row 199, end of page.
  const unsigned char bytes[] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0,  0,    1,  // file header
                                 0,    0,    0,    0,    48,   0,    1,    0,    0,    0, 19,  // page information
                                 0,    0,    2,    0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0,    0, 1,  0x2C, 0,
                                 0,    1,    0x2C, 0,    0x80, 0x80, 0,    0,    0,    1, 50, 0,    1,
                                 0,    0,    0,    4,    0,    0,    0,    199,                // end of stripe
                                 0,    0,    0,    2,    49,   0,    1,    0,    0,    0, 0};  // end of page
  const std::string file = Temp("striped.jbig2");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  const auto r = testsupport::Shell("$PDFCODEC info JBIG2 " + file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "organisation: sequential\nsegment kinds: page information, end of stripe, end of page\n"
            "page 1: 640 x 200, 300 x 300 dpi\n");
  // --segments: number, kind, page, referred-to segments, data length.
  const auto listed = testsupport::Shell("$PDFCODEC info JBIG2 --segments " + file);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out,
            "organisation: sequential\nsegment kinds: page information, end of stripe, end of page\n"
            "segment 0: page information (type 48), page 1, refers to none, 19 bytes\n"
            "segment 1: end of stripe (type 50), page 1, refers to none, 4 bytes\n"
            "segment 2: end of page (type 49), page 1, refers to none, 0 bytes\n"
            "page 1: 640 x 200, 300 x 300 dpi\n");
}

TEST(PdfcodecJbig2, SegmentsListShowsReferencesAndGlobals) {
  REQUIRE_SHARED_TESTDATA();
  const auto r = testsupport::Shell("$PDFCODEC info JBIG2 --segments " + Jbig2Dir() + "annex-h.jbig2");
  EXPECT_EQ(r.status, 0);
  // A text region referring to a global dictionary and one of its page.
  EXPECT_NE(r.out.find("segment 0: symbol dictionary (type 0), page 0, refers to none, 24 bytes\n"), std::string::npos);
  EXPECT_NE(r.out.find("segment 3: immediate lossless text region (type 7), page 1, refers to 0 2, 49 bytes\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("segment 20: end of file (type 51), page 0, refers to none, 0 bytes\npage 1:"),
            std::string::npos);
}

TEST(PdfcodecJbig2, WholeFilesAndEmbeddedStreamsDecodeToTheReference) {
  REQUIRE_SHARED_TESTDATA();
  const auto expected = testsupport::ReadFile(Jbig2Dir() + "bitmap.pbm");
  // Every file of the suite, whatever segment kinds it uses.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Jbig2Dir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bitmap", 0) != 0 || entry.path().extension() != ".jbig2") continue;
    SCOPED_TRACE(name);
    ++files;
    const std::string out = Temp(name + ".pbm");
    ASSERT_EQ(testsupport::Shell("$PDFCODEC decode JBIG2 --file --page 1 --pnm " + entry.path().string() + " " + out)
                  .status,
              0);
    EXPECT_EQ(testsupport::ReadFile(out), expected);
  }
  EXPECT_EQ(files, 69);
  // The embedded form: the sequential file without its 13-byte header, at
  // an offset; with an (empty of use) globals stream beside it.
  const std::string embedded = Temp("embedded"), globals = Temp("globals"), out = Temp("embedded.pbm");
  ASSERT_EQ(
      testsupport::Shell("(printf 'xyz'; tail -c +14 " + Jbig2Dir() + "bitmap-tpgdon.jbig2) > " + embedded).status, 0);
  {
    // One extension segment (type 62) associated with no page.
    std::ofstream g(globals, std::ios::binary);
    const char bytes[] = {0, 0, 0, 0x40, 62, 0, 0, 0, 0, 0, 2, 0, 0};
    g.write(bytes, sizeof bytes);
  }
  ASSERT_EQ(testsupport::Shell("$PDFCODEC decode JBIG2 --pnm --offset 3 --JBIG2Globals " + globals + " " + embedded +
                               " " + out)
                .status,
            0);
  EXPECT_EQ(testsupport::ReadFile(out), expected);
  // Without --pnm: packed rows, 0 = black.
  const std::string raw = Temp("raw");
  ASSERT_EQ(testsupport::Shell("$PDFCODEC decode JBIG2 --offset 3 " + embedded + " " + raw).status, 0);
  const auto rows = testsupport::ReadFile(raw);
  ASSERT_EQ(rows.size(), expected.size() - 11);  // "P4\n399 400\n"
  EXPECT_EQ(static_cast<std::uint8_t>(~rows[1000]), expected[1011]);
}

TEST(PdfcodecJbig2, MissingPageIsAnError) {
  REQUIRE_SHARED_TESTDATA();
  EXPECT_NE(testsupport::Shell("$PDFCODEC decode JBIG2 --file --page 2 --pnm " + Jbig2Dir() + "bitmap.jbig2 " +
                               Temp("none.pbm") + " 2>/dev/null")
                .status,
            0);
}

}  // namespace
