// pdfcodec as a user runs it: through a shell, checking bytes and exit codes.
// The command line itself (usage, help, names, files); each filter family
// has its own *_cli_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using testsupport::Shell;
using testsupport::ShellRun;

TEST(Pdfcodec, HexEncodeOfTwoBytes) {
  ShellRun r = Shell("printf '\\001\\253' | $PDFCODEC encode AHx");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("01 AB \0>\r\n", 10));
}

TEST(Pdfcodec, FailuresExitOneAndNameTheCode) {
  ShellRun r = Shell("printf '!!' | $PDFCODEC decode A85 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("pdfcodec: 0x820203ea"), std::string::npos) << r.out;
}

TEST(Pdfcodec, UsageErrorsExitTwoWithOneLine) {
  for (const char* args : {"", "decode", "decode Foo", "decode AHx --Predictor 12", "decode AHx --offset x",
                           "frobnicate", "encode A85 a b c", "encode jbig2", "decode jbig2 --page 2"}) {
    SCOPED_TRACE(args);
    ShellRun r = Shell(std::string("$PDFCODEC ") + args + " </dev/null 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST(Pdfcodec, NamesAreCaseInsensitiveAndRangesApply) {
  ShellRun r = Shell("printf 'xx41 42>' | $PDFCODEC decode asciihexdecode --offset 2 --length=3 -");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "A");
  r = Shell("printf 'hello' | $PDFCODEC encode a85 | $PDFCODEC decode A85");
  EXPECT_EQ(r.out, "hello");
  r = Shell("printf 'abc' | $PDFCODEC decode AHx --length 9 2>&1");
  EXPECT_EQ(r.status, 2);
}

TEST(Pdfcodec, FilesInAndOut) {
  ShellRun r = Shell("d=$(mktemp -d) && printf 'data' > $d/in && $PDFCODEC encode AHx $d/in $d/out && "
                "$PDFCODEC decode AHx $d/out - && rm -r $d");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "data");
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
  ShellRun r = Shell("$PDFCODEC decode A85 '" + (dir / "license.txt.a85").string() + "' | cmp - '" +
                (dir / "license.txt").string() + "'");
  EXPECT_EQ(r.status, 0) << r.out;
}

// The tool runs with its memory capped at 256 MiB, far below the 3.6 GB the
// header below claims: a program built with AddressSanitizer (which reserves
// more address space than any limit would allow) fails any larger
// allocation with a report and exit status 66; otherwise the address space
// is limited.
std::string WithMemoryCap(const std::string& command) {
#if defined(__SANITIZE_ADDRESS__)
  return "ASAN_OPTIONS=\"$ASAN_OPTIONS:max_allocation_size_mb=256:allocator_may_return_null=0:exitcode=66\" " +
         command;
#else
  return "ulimit -v 262144 && " + command;
#endif
}

// An image header may claim far more pixels than the file holds; the tool
// must notice before it sets memory aside for them.
TEST(Pdfcodec, ImageHeadersLargerThanTheirFilesAreRefused) {
  for (const char* filter : {"JPX", "DCT"}) {
    ShellRun r = Shell(std::string("printf 'P6\\n60000 20000\\n255\\nabc' | $PDFCODEC encode ") + filter +
                       " --pnm 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1) << filter << ": " << r.out;
    // Under the cap the refusal is the same: nothing of the image's size
    // was allocated on the way to it.
    ShellRun capped = Shell("printf 'P6\\n60000 20000\\n255\\nabc' | " +
                            WithMemoryCap(std::string("$PDFCODEC encode ") + filter + " --pnm 2>&1 >/dev/null"));
    EXPECT_EQ(capped.status, 1) << filter << ": " << capped.out;
    EXPECT_EQ(capped.out, r.out) << filter;
  }
}

}  // namespace
