#include <gtest/gtest.h>

#include <random>

#include "failure_cases.h"
#include "filter_run.h"
#include "pdfcodecs/filters/asciihex.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using testsupport::Bytes;
using testsupport::RunFilter;


TEST(AsciiHexEncode, LineLayout) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::string expected;
  };
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "00 ";
  const Case cases[] = {
      {{}, ">\r\n"},
      {{0x01, 0xAB}, std::string("01 AB \0>\r\n", 10)},
      {std::vector<std::uint8_t>(16, 0), sixteen + std::string("\0>\r\n", 4)},
      {std::vector<std::uint8_t>(17, 0), sixteen + "\r\n" + std::string("00 \0>\r\n", 7)},
  };
  for (const auto& c : cases) {
    auto r = RunFilter(asciihex_encode, c.input);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.Text(), c.expected) << c.input.size() << " bytes";
  }
}

TEST(AsciiHexDecode, DigitsWhiteSpaceAndEnd) {
  struct Case {
    std::string input;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"4 1>", {0x41}},
      {"41 4>", {0x41, 0x40}},       // a lone last digit is taken as if a 0 followed it
      {"41 4", {0x41, 0x40}},        // ... with or without ">"
      {"4 >", {0x40}},
      {"4\n", {0x40}},
      {"4G>", {0x40}},               // a non-digit counts as 0
      {"aBcD\r\n\t\f ef>ff", {0xAB, 0xCD, 0xEF}},  // case, white space, and nothing after ">"
      {std::string("4\0" "12>", 5), {0x41, 0x20}},  // NUL is white space, as in PDF syntax
      {"414", {0x41, 0x40}},         // the count ends the data too
      {"", {}},
  };
  for (const auto& c : cases) {
    auto r = RunFilter(ASCIIHEXDecode, Bytes(c.input));
    EXPECT_EQ(r.code, 0) << c.input;
    EXPECT_EQ(r.output, c.expected) << c.input;
  }
}

TEST(AsciiHex, RoundTripsAwkwardLengths) {
  std::mt19937 rng(7);
  for (std::size_t n : {1u, 15u, 16u, 17u, 33u, 4095u, 8193u, 20000u}) {
    std::vector<std::uint8_t> data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    auto encoded = RunFilter(asciihex_encode, data);
    ASSERT_EQ(encoded.code, 0);
    auto decoded = RunFilter(ASCIIHEXDecode, encoded.output);
    ASSERT_EQ(decoded.code, 0);
    EXPECT_EQ(decoded.output, data) << n;
  }
}

TEST(AsciiHex, NegativeCountsAreRejected) {
  testsupport::RecordingStream in, out;
  EXPECT_EQ(asciihex_encode(&out, &in, -1, 0), pdfcodecs::rc::kInvalidArgument);
  EXPECT_EQ(ASCIIHEXDecode(&out, &in, -5, 0), pdfcodecs::rc::kInvalidArgument);
  EXPECT_TRUE(out.Written().empty());
}

TEST(AsciiHex, StreamFailuresAndRange) {
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  for (const char* op : {"Seek", "Read", "Write"}) {
    SCOPED_TRACE(op);
    testsupport::RecordingStream in(Bytes("0102030405>")), out;
    (std::string(op) == "Write" ? out : in).FailCall(op, 1, code);
    EXPECT_EQ(ASCIIHEXDecode(&out, &in, 11, 0), code);
    testsupport::RecordingStream in2(Bytes("abc")), out2;
    (std::string(op) == "Write" ? out2 : in2).FailCall(op, 1, code);
    EXPECT_EQ(asciihex_encode(&out2, &in2, 3, 0), code);
  }
  // Decoding stops at the count, reading no further.
  testsupport::RecordingStream in(Bytes("xx4142434445")), out;
  EXPECT_EQ(ASCIIHEXDecode(&out, &in, 4, 2), 0);
  EXPECT_EQ(out.Written(), Bytes("AB"));
  EXPECT_EQ(in.ReadEnd(), 6u);
}

TEST(AsciiHexDecode, EverythingDecodedBeforeAFailureIsWritten) {
  // 20000 bytes as bare digit pairs: each 8192-byte input block holds 4096
  // bytes; output goes out in blocks of 8192.
  std::mt19937 rng(16);
  std::vector<std::uint8_t> plain(20000);
  for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
  std::string text;
  for (std::uint8_t b : plain) text += {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
  text += ">";
  const QKRESULT code = static_cast<QKRESULT>(0x82021616u);
  const testsupport::FailureCase cases[] = {
      {"Write", 1, 0, 1},
      {"Write", 2, 8192, 2},
      {"Write", 3, 16384, 3},
      {"Read", 2, 4096, 1},  // the decoded half block is written, then the failure returned
      {"Read", 5, 16384, 2},  // nothing left to write at the failure
  };
  testsupport::ExpectDecodedBytesSurviveFailures(
      [&](testsupport::RecordingStream& out, testsupport::RecordingStream& in) {
        return ASCIIHEXDecode(&out, &in, static_cast<int>(text.size()), 0);
      },
      text, plain, code, cases, /*clean_writes=*/3);
}

TEST(AsciiHex, OutOfMemory) {
  const auto before = mk_testing::LiveBlocks();
  testsupport::RecordingStream in(Bytes("41>")), out;
  mk_testing::FailNthAllocation(1);
  EXPECT_EQ(ASCIIHEXDecode(&out, &in, 3, 0), pdfcodecs::rc::kOutOfMemory);
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(AsciiHex, SharedFileDecodesToItsOriginal) {
  REQUIRE_SHARED_TESTDATA();
  auto dir = testsupport::SharedTestData() / "filters";
  for (const char* name : {"license.txt", "page.pbm"}) {
    auto encoded = testsupport::ReadFile(dir / (std::string(name) + ".ahx"));
    auto r = RunFilter(ASCIIHEXDecode, encoded);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, testsupport::ReadFile(dir / name)) << name;
  }
}

}  // namespace
