// pdfcodec decode/encode CCF as a user runs them, with PBM files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "scratch_files.h"
#include "test_data.h"

namespace {

// Runs a shell command with $P set to pdfcodec; returns its exit status.
int RunShell(const std::string& command) {
  // PDFCODEC_BINARY is pasted between single quotes, so the shell variable P holds the binary's
  // path for every command.
  const std::string line = "P='" PDFCODEC_BINARY "'; " + command;
  const int status = std::system(line.c_str());
  // A run killed by a signal returns -1, which never matches the 0, 1 or 2 the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Temp(const std::string& name) { return testsupport::ScratchFile("ccf-cli", name); }

}  // namespace

TEST(PdfcodecFax, PbmRoundTripsInEveryMode) {
  // Each mode is a set of the standard CCITT fax parameters: K -1 is pure two-dimensional coding,
  // K 0 is one-dimensional, and K 1 mixes the two. Some modes also add end-of-line codes, byte
  // alignment, or no end-of-block.
  const std::string modes[] = {"--K -1", "--K 0", "--K 1 --EndOfLine true", "--K 0 --EncodedByteAlign 1",
                               "--K -1 --EndOfBlock false", "--K 1 --EndOfLine 1 --EncodedByteAlign 1"};
  for (const std::string& mode : modes) {
    SCOPED_TRACE(mode);
    const std::string enc = Temp("enc"), dec = Temp("dec.pbm");
    ASSERT_EQ(RunShell("$P encode CCF --pnm " + mode + " examples/checker.pbm " + enc), 0);
    // Decoding repeats the same mode options, and the decoded PBM must match the original byte for
    // byte.
    ASSERT_EQ(RunShell("$P decode CCF --pnm --Columns 64 " + mode + " " + enc + " " + dec), 0);
    EXPECT_EQ(testsupport::ReadFile(dec), testsupport::ReadFile("examples/checker.pbm"));
  }
}

TEST(PdfcodecFax, SharedBlocksDecodeAlikeAndRowsShapeThePbm) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = (testsupport::SharedTestData() / "ccitt").string() + "/";
  const std::string g4 = Temp("g4.pbm");
  ASSERT_EQ(RunShell("$P decode CCF --pnm --K -1 --Columns 399 " + dir + "bitmap-g4.fax " + g4), 0);
  // 399 columns take 50 bytes per row, and the header "P4\n399 400\n" is 11 bytes, so 400 rows
  // give 11 + 400 * 50.
  EXPECT_EQ(testsupport::ReadFile(g4).size(), 11u + 400 * 50);
  const std::string others[] = {"bitmap-g3-1d --K 0", "bitmap-g3-1d-fill --K 0 --EncodedByteAlign 1",
                                "bitmap-g3-2d --K 1", "bitmap-g3-2d-fill --K 1 --EncodedByteAlign 1"};
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    const std::string name = other.substr(0, other.find(' '));
    const std::string out = Temp(name + ".pbm");
    ASSERT_EQ(RunShell("$P decode CCF --pnm --EndOfLine 1 --Columns 399 " + other.substr(other.find(' ')) + " " + dir +
                  name + ".fax " + out),
              0);
    // Each Group 3 variant must decode to exactly the same PBM as the Group 4 block.
    EXPECT_EQ(testsupport::ReadFile(out), testsupport::ReadFile(g4));
  }
  // --Rows fixes the height: the rows are cut (or padded with white).
  const std::string cut = Temp("cut.pbm"), padded = Temp("padded.pbm");
  ASSERT_EQ(RunShell("$P decode CCF --pnm --K -1 --Columns 399 --Rows 10 " + dir + "bitmap-g4.fax " + cut), 0);
  const auto rows = testsupport::ReadFile(cut);
  EXPECT_EQ(std::string(rows.begin(), rows.begin() + 10), "P4\n399 10\n");
  // The header "P4\n399 10\n" is 10 bytes, followed by 10 rows of 50 bytes.
  EXPECT_EQ(rows.size(), 10u + 10 * 50);
  ASSERT_EQ(RunShell("$P decode CCF --pnm --K -1 --Columns 399 --Rows 500 " + dir + "bitmap-g4.fax " + padded), 0);
  // The file is padded to 500 rows: an 11-byte header plus 500 * 50.
  EXPECT_EQ(testsupport::ReadFile(padded).size(), 11u + 500 * 50);
}

TEST(PdfcodecFax, RawRowsAndUsage) {
  // Raw rows, 1 = black with --BlackIs1, every whole row of the input.
  const std::string raw = Temp("raw"), enc = Temp("raw.ccf"), dec = Temp("raw.out");
  // Six bytes are three rows of 16 columns, two bytes per row.
  ASSERT_EQ(RunShell("printf '\\001\\200\\377\\000\\360\\017' > " + raw), 0);
  ASSERT_EQ(RunShell("$P encode CCF --Columns 16 --BlackIs1 1 " + raw + " " + enc), 0);
  ASSERT_EQ(RunShell("$P decode CCF --Columns 16 --BlackIs1 1 " + enc + " " + dec), 0);
  EXPECT_EQ(testsupport::ReadFile(dec), testsupport::ReadFile(raw));
  // This PBM with --Columns 8 is a usage error, exit 2.
  EXPECT_EQ(RunShell("$P encode CCF --pnm --Columns 8 examples/checker.pbm /dev/null 2>/dev/null"), 2);
  EXPECT_EQ(RunShell("$P decode CCF --Columns 0 /dev/null /dev/null 2>/dev/null"), 2);
  // A text file given as a PBM fails with exit 1 instead of being treated as a usage error.
  EXPECT_EQ(RunShell("$P encode CCF --pnm examples/greeting.txt /dev/null 2>/dev/null"), 1);
}
