/*
 * Tests the LZWDecode and LZWEncode stream filters, which read one QKIO stream and write another.
 * Covered are decoding files from the shared test data, round trips, the number of reads and
 * writes, trailing bytes, argument checks, failing stream calls and failing allocations, and the
 * read bounds. RunFilter runs a filter over a byte vector and reports its result code and output.
 */
#include "pdfcodecs/filters/lzw_filters.h"

#include <gtest/gtest.h>

#include "filter_run.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "sample_data.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::RunFilter;

auto Decode(std::int32_t early_change) {
  // Adapts LZWDecode to the callback shape RunFilter expects, passing the position before the
  // count and fixing the early change.
  return [early_change](QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
    return LZWDecode(out, in, position, count, early_change);
  };
}

TEST(LzwFilters, DecodesSharedFilesMadeByLibtiff) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* name : {"license.txt", "page.pbm"}) {
    auto dir = testsupport::SharedTestData() / "filters";
    auto plain = testsupport::ReadFile(dir / name);
    auto encoded = testsupport::ReadFile(dir / (std::string(name) + ".lzw"));
    auto r = RunFilter(Decode(1), encoded);
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.output, plain) << name;
    // The whole stream with count -1.
    QKMemoryReader in(encoded.data(), encoded.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    // A count of -1 decodes to the end of the input stream; the output block is only checked for
    // its final size.
    EXPECT_EQ(LZWDecode(&out, &in, 0, -1, 1), 0);
    EXPECT_EQ(static_cast<std::size_t>(out.GetSize()), plain.size());
  }
}

TEST(LzwFilters, RoundTripsAroundBlockSizes) {
  // Sizes of 0, 1 and 2 bytes test the smallest inputs, and the other sizes sit at or next to
  // 4096, 16384 and 32768.
  for (std::size_t n : {0u, 1u, 2u, 4095u, 16383u, 16384u, 16385u, 32768u, 100000u}) {
    for (const Bytes& data : {testsupport::RandomData(n, 3), testsupport::RepetitiveData(n, 4)}) {
      auto encoded = RunFilter(LZWEncode, data);
      ASSERT_EQ(encoded.code, 0) << n;
      auto decoded = RunFilter(Decode(1), encoded.output);
      ASSERT_EQ(decoded.code, 0) << n;
      EXPECT_EQ(decoded.output, data) << n;
    }
  }
}

TEST(LzwFilters, EmptyInputAndExactBlock) {
  testsupport::RecordingStream empty, out;
  // An empty input still gives the clear and end-of-data codes, and the stream's size is asked for
  // exactly once.
  EXPECT_EQ(LZWEncode(&out, &empty, 0, 0), 0);
  EXPECT_EQ(out.Written(), (Bytes{0x80, 0x40, 0x40}));
  EXPECT_EQ(empty.CountOf("GetSize"), 1);

  // An output of exactly 16384 bytes is one write.
  Bytes plain(16384, 'x');
  auto encoded = RunFilter(LZWEncode, plain).output;
  testsupport::RecordingStream in(encoded), sink;
  EXPECT_EQ(LZWDecode(&sink, &in, 0, static_cast<std::int64_t>(encoded.size()), 1), 0);
  // The whole 16384-byte result reaches the sink in a single Write call.
  EXPECT_EQ(sink.CountOf("Write"), 1);
  EXPECT_EQ(sink.Written(), plain);
}

TEST(LzwFilters, BytesAfterTheEndOfDataCodeAreNotDecoded) {
  Bytes plain(16384, 'y');
  auto encoded = RunFilter(LZWEncode, plain).output;
  // Five arbitrary bytes after the end-of-data code must be ignored, not decoded or reported as an
  // error.
  encoded.insert(encoded.end(), {0x12, 0x34, 0x56, 0x78, 0x9A});
  auto r = RunFilter(Decode(1), encoded);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.output, plain);
}

TEST(LzwFilters, CountsStreamFailuresAndMemory) {
  using pdfcodecs::rc::kInvalidArgument;
  testsupport::RecordingStream in({0x80, 0x10, 0x60, 0x20}), out;
  // A count of -2 is rejected, whereas -1 means the whole stream.
  EXPECT_EQ(LZWDecode(&out, &in, 0, -2, 1), kInvalidArgument);
  EXPECT_EQ(LZWEncode(&out, &in, -1, 0), kInvalidArgument);

  // This arbitrary failure code must come back unchanged from whichever stream call failed.
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  for (const char* op : {"GetSize", "Seek", "Read", "Write"}) {
    testsupport::RecordingStream src({0x80, 0x10, 0x60, 0x20}), dst;
    (op == std::string("Write") ? dst : src).FailCall(op, 1, code);
    EXPECT_EQ(LZWDecode(&dst, &src, 0, -1, 1), code) << op;
  }
  Bytes plain = testsupport::RandomData(5000);
  for (std::uint64_t nth = 1; nth <= 3; ++nth) {
    auto before = mk_testing::LiveBlocks();
    // FailNthAllocation makes the nth allocation fail, and 0 turns this off, so each pass fails
    // one allocation at a different point.
    mk_testing::FailNthAllocation(nth);
    auto r = RunFilter(LZWEncode, plain);
    mk_testing::FailNthAllocation(0);
    // Whether the filter succeeds or fails, every block it allocated must be freed.
    EXPECT_EQ(mk_testing::LiveBlocks(), before);
    if (r.code != 0) {
      EXPECT_EQ(r.code, pdfcodecs::rc::kRuntimeOutOfMemory) << nth;  // ours and the stream's
    }
  }
  // Decoding: without its history the decoder still decodes, from the table.
  Bytes encoded = RunFilter(LZWEncode, plain).output;
  // Up to five allocations are failed during decoding. A run that still returns 0 must produce the
  // full original output.
  for (std::uint64_t nth = 1; nth <= 5; ++nth) {
    auto before = mk_testing::LiveBlocks();
    mk_testing::FailNthAllocation(nth);
    auto r = RunFilter(Decode(1), encoded);
    mk_testing::FailNthAllocation(0);
    EXPECT_EQ(mk_testing::LiveBlocks(), before);
    if (r.code == 0) {
      EXPECT_EQ(r.output, plain) << nth;
    } else {
      EXPECT_EQ(r.code, pdfcodecs::rc::kRuntimeOutOfMemory) << nth;
    }
  }
  // Never reads past position + count.
  Bytes shifted(3, 0xEE);
  shifted.insert(shifted.end(), encoded.begin(), encoded.end());
  // Three filler bytes before the stream and fifty after it would corrupt the output if they were
  // read.
  shifted.insert(shifted.end(), 50, 0xEE);
  testsupport::RecordingStream src(shifted), dst;
  EXPECT_EQ(LZWDecode(&dst, &src, 3, static_cast<std::int64_t>(encoded.size()), 1), 0);
  // ReadEnd must stop exactly at position 3 plus the encoded length.
  EXPECT_EQ(src.ReadEnd(), 3 + encoded.size());
  EXPECT_EQ(dst.Written(), plain);
}

}  // namespace
