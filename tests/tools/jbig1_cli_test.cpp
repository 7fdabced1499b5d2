// pdfcodec decode/info JBIG1 on pbmtojbg's files and on data cut short.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;

// Every file in the shared jbig1 directory must decode to the one bitmap.pbm kept beside the JBIG2
// files, whatever options it was written with.
TEST(PdfcodecJbig1, PbmtojbgFilesDecodeToTheirPbm) {
  REQUIRE_SHARED_TESTDATA();
  const auto pbm = testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / "bitmap.pbm");
  const std::string header = "P4\n399 400\n";
  // "P4\n399 400\n" is 11 bytes, so this check also proves that the header size subtracted below
  // matches the reference file's real header.
  ASSERT_EQ(std::string(pbm.begin(), pbm.begin() + 11), header);
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SharedTestData() / "jbig1")) {
    SCOPED_TRACE(entry.path().filename().string());
    // With --pnm and a file argument, the output is a whole PBM file, header included, so it must
    // equal the reference byte for byte.
    auto r = Shell("$PDFCODEC decode JBIG1 --pnm " + entry.path().string());
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(std::vector<std::uint8_t>(r.out.begin(), r.out.end()) == pbm);
    // Read from stdin without --pnm, the output is bare rows: 400 rows of ceil(399 / 8) = 50
    // bytes, 20000 bytes, which is the reference's 20011 bytes less its 11-byte header.
    r = Shell("$PDFCODEC decode jbig1 < " + entry.path().string());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), pbm.size() - header.size());  // raw rows: no header
  }
}

TEST(PdfcodecJbig1, InfoPrintsTheHeader) {
  REQUIRE_SHARED_TESTDATA();
  auto r = Shell("$PDFCODEC info JBIG1 " + (testsupport::SharedTestData() / "jbig1" / "bitmap-stripes16-noTP.jbg").string());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "width: 399\nheight: 400\nplanes: 1\nlayers: 1 (resolution layers 0 to 0)\nstripe height: 16\n"
            "adaptive template: mx 8, my 0\norder: 0x03 (ILEAVE SMID)\noptions: 0x00 (none)\n");
}

TEST(PdfcodecJbig1, CutAndCorruptDataFail) {
  REQUIRE_SHARED_TESTDATA();
  const std::string file = (testsupport::SharedTestData() / "jbig1" / "bitmap-seq.jbg").string();
  // The redirections apply left to right: stderr goes to the captured pipe first, then stdout is
  // discarded, so r.out holds only the error text.
  auto r = Shell("head -c 200 " + file + " | $PDFCODEC decode JBIG1 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("end before the image is complete"), std::string::npos) << r.out;
  // A header with no planes.
  r = Shell("printf '\\000\\000\\000\\000\\000\\000\\000\\020\\000\\000\\000\\020\\000\\000\\000\\020\\010\\000\\003\\000' "
            "| $PDFCODEC decode JBIG1 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("invalid header"), std::string::npos) << r.out;
  const std::string short_file = testsupport::ScratchFile("jbig1-cli", "short");
  // Five bytes are fewer than the 20-byte header the printf above writes, so info fails before it
  // can read any header field.
  r = Shell("printf 'short' > " + short_file + " && $PDFCODEC info JBIG1 " + short_file + " 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("too short"), std::string::npos) << r.out;
}

}  // namespace
