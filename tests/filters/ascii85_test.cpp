#include <gtest/gtest.h>

#include <random>

#include "failure_cases.h"
#include "filter_run.h"
#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using pdfcodecs::rc::kEndOfData;
using testsupport::Bytes;
using testsupport::RunFilter;

TEST(Ascii85Encode, GroupsAndLines) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "~>\r\n"},
      {{0, 0, 0, 0}, "z~>\r\n"},
      {{0, 0, 0}, "!!!!~>\r\n"},  // a partial zero group is never "z"
      {{0xFF}, "rr~>\r\n"},
      {Bytes("hello"), "BOu!rDZ~>\r\n"},
      // 9 groups fill a line; the terminator then stands alone.
      {std::vector<std::uint8_t>(36, 1), "!<E3%!<E3%!<E3%!<E3%!<E3%!<E3%!<E3%!<E3%!<E3%\r\n~>\r\n"},
  };
  for (const auto& c : cases) {
    auto r = RunFilter(ascii85_encode, c.input);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.Text(), c.expected) << c.input.size() << " bytes";
  }
}

TEST(Ascii85Encode, LinesHoldFortyFiveToFortyNineCharacters) {
  // "z" groups shift where lines break: 44 characters, then a full group.
  std::vector<std::uint8_t> data(4, 0);
  for (int i = 0; i < 8; ++i) data.insert(data.end(), {1, 1, 1, 1});
  data.insert(data.end(), {0, 0, 0, 0, 1, 1, 1, 1});
  std::string text = RunFilter(ascii85_encode, data).Text();
  std::string first_line = text.substr(0, text.find("\r\n"));
  EXPECT_EQ(first_line.size(), 47u);  // z, 8 groups and z make 42; the next group ends the line
  EXPECT_EQ(text.substr(47), "\r\n~>\r\n");
  for (std::int32_t negative : {0, -3}) {
    testsupport::RecordingStream in, out;
    EXPECT_EQ(ascii85_encode(&out, &in, negative, 0), 0);
    EXPECT_EQ(out.Written(), Bytes("~>\r\n"));
  }
}

TEST(Ascii85Decode, GroupsEndsAndOddCharacters) {
  struct Case {
    std::string input;
    QKRESULT code;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {"z~>", 0, {0, 0, 0, 0}},
      {"rr~>", 0, {0xFF}},
      {"BOu!rDZ~>", 0, Bytes("hello")},
      {" B O\r\nu!r\tDZ\f~>", 0, Bytes("hello")},  // white space anywhere
      // A partial group without "~>" gives its bytes as before "~>", then
      // reports the missing end marker.
      {"!!", kEndOfData, {0x00}},
      {"BOu!rD]j6", kEndOfData, Bytes("hello w")},
      {"BOu!rD]j", kEndOfData, Bytes("hello ")},
      {"BOu!rDZ", kEndOfData, Bytes("hello")},
      {"BOu!r D \n", kEndOfData, Bytes("hell")},  // one character carries no byte
      {"", kEndOfData, {}},
      {"z", kEndOfData, {0, 0, 0, 0}},
      {"~", 0, {}},
      {"!~", 0, {}},                                 // "~" at position 1 writes nothing
      {"!!z!!~>", 0, {0x00, 0x09, 0xCF, 0xD1}},            // "z" inside a group is a digit
      {"uuuuu~>", 0, {0x08, 0x78, 0x0E, 0xC4}},      // too large: taken modulo 2^32
      {"BOu!rDZ~junk", 0, Bytes("hello")},           // nothing after "~" is read
  };
  for (const auto& c : cases) {
    auto r = RunFilter(ASCII85Decode, Bytes(c.input));
    EXPECT_EQ(r.code, c.code) << c.input;
    EXPECT_EQ(r.output, c.expected) << c.input;
  }
}

TEST(Ascii85, RoundTripsAwkwardLengths) {
  std::mt19937 rng(85);
  for (std::size_t n : {1u, 2u, 3u, 4u, 5u, 35u, 36u, 37u, 8191u, 8193u, 30001u}) {
    for (bool sparse : {false, true}) {
      std::vector<std::uint8_t> data(n);
      for (auto& b : data) b = sparse && rng() % 4 ? 0 : static_cast<std::uint8_t>(rng());
      auto encoded = RunFilter(ascii85_encode, data);
      ASSERT_EQ(encoded.code, 0);
      auto decoded = RunFilter(ASCII85Decode, encoded.output);
      ASSERT_EQ(decoded.code, 0);
      EXPECT_EQ(decoded.output, data) << n;
    }
  }
}

TEST(Ascii85Decode, ReadFailureInsideAGroupEndsOnlyThatGroup) {
  // 8192-byte blocks: the second read comes inside the group "BOu!r" that
  // straddles the block edge. That group is completed with NULs and
  // written; the read is tried again at the next group.
  std::string text(8190, ' ');
  text += "BOu!rDZ~>";
  const QKRESULT code = static_cast<QKRESULT>(0x82029999u);
  const auto count = static_cast<std::int32_t>(text.size());
  const std::vector<std::uint8_t> broken_group = {0x68, 0x75, 0x09, 0xF8};  // "BO" and three NULs

  testsupport::RecordingStream transient(Bytes(text)), out1;
  transient.FailCall("Read", 2, code);
  EXPECT_EQ(ASCII85Decode(&out1, &transient, count, 0), 0);
  auto expected = broken_group;
  auto rest = RunFilter(ASCII85Decode, Bytes("u!rDZ~>")).output;
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(out1.Written(), expected);

  testsupport::RecordingStream lasting(Bytes(text)), out2;
  lasting.FailCall("Read", 2, code, /*and_later=*/true);
  EXPECT_EQ(ASCII85Decode(&out2, &lasting, count, 0), code);
  EXPECT_EQ(out2.Written(), broken_group);
  EXPECT_EQ(lasting.CountOf("Read"), 3);
}

TEST(Ascii85Decode, EverythingDecodedBeforeAFailureIsWritten) {
  // 26000 bytes as bare groups, two spaces before every 1638 of them: each
  // 8192-byte input block holds 1638 whole groups (6552 bytes); output goes
  // out in blocks of 8192.
  std::mt19937 rng(85);
  std::vector<std::uint8_t> plain(26000);
  for (auto& b : plain) b = static_cast<std::uint8_t>(rng() | 1);  // no "z" groups
  std::string text;
  for (std::size_t i = 0; i < plain.size(); i += 4) {
    if (i / 4 % 1638 == 0) text += "  ";
    std::uint32_t v = static_cast<std::uint32_t>(plain[i]) << 24 | plain[i + 1] << 16 | plain[i + 2] << 8 | plain[i + 3];
    char group[5];
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = static_cast<char>('!' + v % 85);
    text.append(group, 5);
  }
  text += "~>";
  const QKRESULT code = static_cast<QKRESULT>(0x82028585u);
  const testsupport::FailureCase cases[] = {
      {"Write", 1, 0, 1},
      {"Write", 2, 8192, 2},
      {"Write", 4, 24576, 4},
      {"Read", 2, 6552, 1},  // the decoded block is written, then the failure returned
      {"Read", 4, 3 * 6552, 3},
  };
  testsupport::ExpectDecodedBytesSurviveFailures(
      [&](testsupport::RecordingStream& out, testsupport::RecordingStream& in) {
        return ASCII85Decode(&out, &in, static_cast<std::int32_t>(text.size()), 0);
      },
      text, plain, code, cases, /*clean_writes=*/4);
}

TEST(Ascii85Decode, StreamFailuresCountZeroAndMemory) {
  const QKRESULT code = static_cast<QKRESULT>(0x82026666u);
  for (const char* op : {"Seek", "Read", "Write"}) {
    SCOPED_TRACE(op);
    testsupport::RecordingStream in(Bytes("z~>")), out;
    (std::string(op) == "Write" ? out : in).FailCall(op, 1, code);
    EXPECT_EQ(ASCII85Decode(&out, &in, 3, 0), code);
  }
  testsupport::RecordingStream in(Bytes("z~>")), out;
  EXPECT_EQ(ASCII85Decode(&out, &in, 0, 0), kEndOfData);
  EXPECT_EQ(in.CountOf("Read"), 0);

  const auto before = mk_testing::LiveBlocks();
  mk_testing::FailNthAllocation(1);
  EXPECT_EQ(ASCII85Decode(&out, &in, 3, 0), pdfcodecs::rc::kOutOfMemory);
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(Ascii85, SharedFileDecodesToItsOriginal) {
  REQUIRE_SHARED_TESTDATA();
  auto dir = testsupport::SharedTestData() / "filters";
  for (const char* name : {"license.txt", "page.pbm"}) {
    auto r = RunFilter(ASCII85Decode, testsupport::ReadFile(dir / (std::string(name) + ".a85")));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, testsupport::ReadFile(dir / name)) << name;
  }
}

}  // namespace
