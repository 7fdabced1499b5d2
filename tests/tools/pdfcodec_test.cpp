// pdfcodec as a user runs it: through a shell, checking bytes and exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;
using testsupport::ShellRun;

TEST(Pdfcodec, HexEncodeOfTwoBytes) {
  ShellRun r = Shell("printf '\\001\\253' | $PDFCODEC encode AHx");
  EXPECT_EQ(r.status, 0);
  // The length argument keeps the zero byte inside the literal; without it the expected string
  // would end after '01 AB '.
  EXPECT_EQ(r.out, std::string("01 AB \0>\r\n", 10));
}

TEST(Pdfcodec, FailuresExitOneAndNameTheCode) {
  // Redirections apply left to right: stderr first joins the captured pipe, then stdout goes to
  // /dev/null, so r.out holds only the error message, which must carry the result code in hex
  // after the program name.
  ShellRun r = Shell("printf '!!' | $PDFCODEC decode A85 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("pdfcodec: 0x820203ea"), std::string::npos) << r.out;
}

TEST(Pdfcodec, UsageErrorsExitTwoWithOneLine) {
  // Every argument set here must be rejected as a usage error with status 2 and exactly one line
  // on standard error; stdin comes from /dev/null so no case can wait for input.
  for (const char* args : {"", "decode", "decode Foo", "decode AHx --Predictor 12", "decode AHx --offset x",
                           "frobnicate", "encode A85 a b c", "decode jbig2"}) {
    SCOPED_TRACE(args);
    ShellRun r = Shell(std::string("$PDFCODEC ") + args + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST(Pdfcodec, NamesAreCaseInsensitiveAndRangesApply) {
  // --offset 2 skips 'xx' and --length=3 keeps '41 ', which decodes to 'A'; the trailing '-' names
  // standard input, and the lowercase long filter name must be accepted.
  ShellRun r = Shell("printf 'xx41 42>' | $PDFCODEC decode asciihexdecode --offset 2 --length=3 -");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "A");
  r = Shell("printf 'hello' | $PDFCODEC encode a85 | $PDFCODEC decode A85");
  EXPECT_EQ(r.out, "hello");
  // A length of 9 runs past the 3 input bytes and counts as a usage error, not a decode failure.
  r = Shell("printf 'abc' | $PDFCODEC decode AHx --length 9 2>&1");
  EXPECT_EQ(r.status, 2);
}

TEST(Pdfcodec, FilesInAndOut) {
  // The encoded file goes to a named output path and is decoded back to standard output through
  // '-'.
  ShellRun r = Shell("d=$(mktemp -d) && printf 'data' > $d/in && $PDFCODEC encode AHx $d/in $d/out && "
                "$PDFCODEC decode AHx $d/out - && rm -r $d");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "data");
  // A missing input file is a runtime failure, status 1, unlike the usage errors.
  r = Shell("$PDFCODEC decode AHx /nonexistent/file 2>&1");
  EXPECT_EQ(r.status, 1);
}

TEST(Pdfcodec, HelpAndList) {
  for (const char* args : {"--help", "decode --help", "encode --help", "info --help", "list --help"}) {
    ShellRun r = Shell(std::string("$PDFCODEC ") + args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_NE(r.out.find("usage: pdfcodec"), std::string::npos) << args;
  }
  ShellRun r = Shell("$PDFCODEC list");
  EXPECT_NE(r.out.find("ASCIIHexDecode"), std::string::npos);
  EXPECT_NE(r.out.find("ASCII85Decode"), std::string::npos);
}

TEST(Pdfcodec, SharedFileDecodes) {
  REQUIRE_SHARED_TESTDATA();
  auto dir = testsupport::SharedTestData() / "filters";
  // cmp exits 0 only when the decoded stream equals the plain file byte for byte, so the status
  // carries the result.
  ShellRun r = Shell("$PDFCODEC decode A85 '" + (dir / "license.txt.a85").string() + "' | cmp - '" +
                (dir / "license.txt").string() + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

#include "pnm.h"

namespace {

TEST(Pnm, HeadersParseAndPrint) {
  struct Case {
    std::string text;
    bool ok;
    char kind;
    std::uint32_t width, height, maxval;
    std::size_t row_bytes;
  };
  const Case cases[] = {
      {"P4\n10 2\n", true, '4', 10, 2, 1, 2},
      {"P5 # grey\n3\t4 255\n", true, '5', 3, 4, 255, 3},
      {"P6\n2 2\n65535\n", true, '6', 2, 2, 65535, 12},
      {"P3\n2 2\n255\n", false, 0, 0, 0, 0, 0},
      {"P5\n0 4\n255\n", false, 0, 0, 0, 0, 0},
      {"P5\n4 4\n70000\n", false, 0, 0, 0, 0, 0},
      {"P4\n99999999999 1\n", false, 0, 0, 0, 0, 0},
      {"P4\n10 2", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    pdfcodec::PnmHeader h;
    bool ok = pdfcodec::ParsePnmHeader(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), h);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (!ok || !c.ok) continue;
    EXPECT_EQ(h.kind, c.kind);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.maxval, c.maxval);
    EXPECT_EQ(h.RowBytes(), c.row_bytes);
    EXPECT_EQ(h.header_size, c.text.size());
  }
  EXPECT_EQ(pdfcodec::PnmHeaderText('4', 10, 2), "P4\n10 2\n");
  EXPECT_EQ(pdfcodec::PnmHeaderText('6', 3, 1), "P6\n3 1\n255\n");
}

}  // namespace
