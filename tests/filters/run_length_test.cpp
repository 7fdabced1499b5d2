/*
 * Checks the run-length filters: the exact byte layout the encoder produces, decoder results on
 * valid, truncated and corrupt input, round trips over lengths around a 512-byte ring, the size
 * and number of stream calls the encoder makes, and how counts and stream failures are handled.
 * RunFilter runs a filter over a byte vector and returns its result code and the bytes it wrote.
 * RecordingStream logs each Seek, Read and Write, and can be told to fail one of them.
 */
#include <gtest/gtest.h>

#include "filter_run.h"
#include "pdfcodecs/filters/run_length.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "sample_data.h"
#include "test_data.h"

namespace {

using testsupport::RunFilter;
using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }

// Values step by one modulo 251, so neighbours differ even where the sequence wraps from 250 back
// to 0, and the encoder sees no repeats.
Bytes Varying(std::size_t n) {  // no two neighbours equal
  Bytes v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
  return v;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(RunLengthEncode, RunLayout) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  // A length byte below 0x80 introduces that value plus one literal bytes, a byte above 0x80
  // repeats the next byte 257 minus that value times, and 0x80 ends the data. For example, 300
  // equal bytes split into 128 + 128 + 44: 0x81 gives 257 - 129 = 128 copies and 0xD5 gives 257 -
  // 213 = 44. A lone byte left after a full run, as in "129 equal", goes out as a one-byte
  // literal, and even a pair of equal bytes is written as a repeat.
  const Case cases[] = {
      {"one byte", {0x41}, {0x00, 0x41, 0x80}},
      {"pair inside literals", {0x41, 0x42, 0x42, 0x43}, {0x00, 0x41, 0xFF, 0x42, 0x00, 0x43, 0x80}},
      {"300 equal", Repeat(7, 300), {0x81, 7, 0x81, 7, 0xD5, 7, 0x80}},
      {"128 varying", Varying(128), Concat({{0x7F}, Varying(128), {0x80}})},
      {"129 varying", Varying(129), Concat({{0x7F}, Varying(128), {0x00, 128, 0x80}})},
      {"literal then run", {1, 2, 3, 3, 3}, {0x01, 1, 2, 0xFE, 3, 0x80}},
      {"129 equal", Repeat(9, 129), {0x81, 9, 0x00, 9, 0x80}},
  };
  for (const auto& c : cases) {
    auto r = RunFilter(rle_encode, c.input);
    EXPECT_EQ(r.code, 0) << c.name;
    EXPECT_EQ(r.output, c.expected) << c.name;
  }
}

TEST(RunLengthDecode, Runs) {
  struct Case {
    Bytes input;
    QKRESULT code;
    Bytes expected;
  };
  // 0xFE repeats the next byte 257 - 254 = 3 times. A length byte with nothing after it gives
  // kCorruptData and no output. A literal of 3 that has only one byte left still keeps that byte.
  // Bytes after 0x80 are ignored, and empty input succeeds with empty output.
  const Case cases[] = {
      {{0x02, 0x41, 0x42, 0x43, 0x80}, 0, {0x41, 0x42, 0x43}},
      {{0xFE, 0x41}, 0, {0x41, 0x41, 0x41}},
      {{0x05}, pdfcodecs::rc::kCorruptData, {}},
      {{0x00, 0x41, 0x02, 0x42}, pdfcodecs::rc::kCorruptData, {0x41}},  // literal cut short
      {{0x00, 0x41, 0x80, 0x00, 0x42}, 0, {0x41}},                      // nothing after 0x80
      {{0x81, 0x5A}, 0, Repeat(0x5A, 128)},
      {{}, 0, {}},
  };
  for (const auto& c : cases) {
    auto r = RunFilter(rle_decode, c.input);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.output, c.expected);
  }
}

TEST(RunLength, DecodesSharedFiles) {
  REQUIRE_SHARED_TESTDATA();
  // Each shared file is checked twice: its .rl encoding must decode to the plain file, and
  // re-encoding the plain file with rle_encode must decode back to it.
  for (const char* name : {"license.txt", "page.pbm"}) {
    auto dir = testsupport::SharedTestData() / "filters";
    auto plain = testsupport::ReadFile(dir / name);
    auto r = RunFilter(rle_decode, testsupport::ReadFile(dir / (std::string(name) + ".rl")));
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.output, plain) << name;
    // Our own encoding of the same data decodes back as well.
    auto again = RunFilter(rle_decode, RunFilter(rle_encode, plain).output);
    EXPECT_EQ(again.output, plain) << name;
  }
}

TEST(RunLength, RoundTripsAroundTheRing) {
  // Lengths around the 512-byte ring; mixed data puts literal runs across
  // the ring's end at varying places.
  for (std::size_t n : {1u, 2u, 127u, 128u, 129u, 511u, 512u, 513u, 1000u, 1024u, 1537u, 70000u}) {
    for (const Bytes& data : {testsupport::RandomData(n, static_cast<unsigned>(n)),
                              testsupport::RepetitiveData(n, static_cast<unsigned>(n))}) {
      auto encoded = RunFilter(rle_encode, data);
      ASSERT_EQ(encoded.code, 0) << n;
      auto decoded = RunFilter(rle_decode, encoded.output);
      ASSERT_EQ(decoded.code, 0) << n;
      EXPECT_EQ(decoded.output, data) << n;
    }
  }
}

TEST(RunLengthEncode, ReadsThroughTheRingAndWritesEachRunInFewCalls) {
  // Varying data with a pair now and then: literal runs cross the ring's
  // end, so reads and writes split there.
  Bytes data = Varying(5000);
  // Starting at index 100, every 333rd byte is made equal to the one before it. That pair breaks
  // the literal run there and forces a repeat run.
  for (std::size_t i = 100; i < data.size(); i += 333) data[i] = data[i - 1];
  testsupport::RecordingStream in(data), out;
  ASSERT_EQ(rle_encode(&out, &in, static_cast<std::int32_t>(data.size()), 0), 0);
  std::int64_t total = 0;
  for (const auto& call : in.Calls()) {
    if (call.op != "Read") continue;
    // No single read may ask for more than 512 bytes, and all reads together must cover the input
    // exactly once.
    EXPECT_LE(call.arg, 512);
    total += call.arg;
  }
  EXPECT_EQ(total, static_cast<std::int64_t>(data.size()));
  // Runs: at most 1 + 2 writes for a literal, 1 for a repeat, then 0x80.
  const std::size_t runs = data.size() / 128 + 2 * (data.size() / 333 + 1);
  EXPECT_LE(static_cast<std::size_t>(out.CountOf("Write")), 3 * runs + 1);
  EXPECT_EQ(RunFilter(rle_decode, out.Written()).output, data);
}

TEST(RunLength, CountRulesAndStreamFailures) {
  using testsupport::RecordingStream;
  {
    RecordingStream in({1, 2}), out;
    // A count of zero is rejected before the stream is touched at all.
    EXPECT_EQ(rle_encode(&out, &in, 0, 0), pdfcodecs::rc::kInvalidArgument);
    EXPECT_TRUE(in.Calls().empty());  // checked before the seek
  }
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  for (const char* op : {"Seek", "Read", "Write"}) {
    for (auto filter : {rle_encode, rle_decode}) {
      // These four bytes are a valid encoding, a two-byte literal followed by 0x80, so decode gets
      // as far as each stream call. The first call of the chosen kind fails, and both filters must
      // return that exact code and write nothing.
      RecordingStream in({0x01, 0x41, 0x42, 0x80}), out;
      (op == std::string("Write") ? out : in).FailCall(op, 1, code);
      EXPECT_EQ(filter(&out, &in, 4, 0), code) << op;
      EXPECT_TRUE(out.Written().empty()) << op;
    }
  }
  // Never reads past position + count.
  RecordingStream in({9, 0x00, 0x41, 0x00, 0x42, 0x80});
  RecordingStream out;
  // With position 1 and count 4, only bytes 1 to 4 (00 41 00 42) are read. Reading stops at index
  // 5, so the 0x80 there is never consumed.
  EXPECT_EQ(rle_decode(&out, &in, 4, 1), 0);
  EXPECT_EQ(in.ReadEnd(), 5u);
  EXPECT_EQ(out.Written(), (Bytes{0x41, 0x42}));
}

}  // namespace
