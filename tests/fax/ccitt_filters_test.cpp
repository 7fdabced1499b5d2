// Decompress_CCITT_2, Decompress_CCITT and Compress_CCITT over streams.
#include "pdfcodecs/fax/ccitt_filters.h"

#include <gtest/gtest.h>

#include "ccitt_test_support.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "test_data.h"
#include "allocation_hooks.h"

using namespace ccitt_test;
using testsupport::RecordingStream;

namespace {

// Holds the filter's return code, all the bytes written, and the size of each Write call in order.
struct Result {
  QKRESULT code;
  Bytes output;
  std::vector<std::int64_t> writes;
};

// Reads count bytes starting at position in the input stream, passing the FaxParams fields in
// Decompress_CCITT_2's argument order.
Result Decompress(const Bytes& input, std::int64_t position, std::int64_t count, const FaxParams& p) {
  RecordingStream in(input), out;
  Result r;
  r.code = Decompress_CCITT_2(&out, &in, position, count, p.K, p.end_of_line, p.byte_align,
                              static_cast<int>(p.columns), static_cast<int>(p.rows), p.end_of_block, p.black_is_1);
  r.output = out.Written();
  // Only Write calls are kept, so a test can check how the output was cut into writes.
  for (const auto& call : out.Calls())
    if (call.op == "Write") r.writes.push_back(call.arg);
  return r;
}

// The input stream holds the rows as white = 1 bits; Compress_CCITT takes no BlackIs1.
Result Compress(const Bytes& rows, const FaxParams& p) {
  RecordingStream in(rows), out;
  Result r;
  r.code = Compress_CCITT(&out, &in, p.columns, p.rows, p.K, p.end_of_line, p.byte_align, p.end_of_block);
  r.output = out.Written();
  for (const auto& call : out.Calls())
    if (call.op == "Write") r.writes.push_back(call.arg);
  return r;
}

}  // namespace

// Each shared block is embedded at offset 100, with 0x55 bytes before it and 0xAA bytes after it.
// Any read outside [position, position + count) would therefore corrupt the result.
TEST(CcittFilters, SharedBlocksDecodeInsideALargerStream) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "ccitt";
  struct Case {
    const char* name;
    FaxParams p;
  };
  FaxParams g4, g3;
  g4.K = -1;
  // The G3 case is K = 0 with EOLs and byte-aligned rows.
  g3.end_of_line = true;
  g3.byte_align = true;
  for (Case c : {Case{"bitmap-g4", g4}, Case{"bitmap-g3-1d-fill", g3}}) {
    SCOPED_TRACE(c.name);
    c.p.columns = 399;
    c.p.rows = 400;
    c.p.black_is_1 = true;
    const Bytes block = testsupport::ReadFile(dir / (std::string(c.name) + ".fax"));
    Bytes stream(100, 0x55);
    stream.insert(stream.end(), block.begin(), block.end());
    stream.insert(stream.end(), 50, 0xAA);
    const Result r = Decompress(stream, 100, static_cast<std::int64_t>(block.size()), c.p);
    EXPECT_EQ(r.code, 0);
    // Padding is cleared on both sides so that only pixels are compared. The filter's output
    // matches the inverted PBM.
    const Bitmap pbm = WithCleanPadding(ReadPbm(dir / (std::string(c.name) + ".pbm")));
    Bitmap ours{399, 400, r.output};
    EXPECT_EQ(WithCleanPadding(ours), Inverted(pbm));
    // 20000 bytes of rows: one full block and the rest.
    EXPECT_EQ(r.writes, (std::vector<std::int64_t>{16384, 20000 - 16384}));
  }
}

TEST(CcittFilters, DecodeArgumentsAndEnds) {
  FaxParams p;
  p.columns = 8;
  // With a count of 1, the first byte holds one complete 5-bit row code, and only that row is
  // written.
  const Bytes two_rows = {0x9C, 0xC0};  // white 8 (10011), white 8 (10011), fill
  struct Case {
    const char* what;
    Bytes input;
    std::int64_t count;
    int K;
    int columns;
    QKRESULT code;
    Bytes output;
  };
  // rows stays 0, so only the EOFB ends the G4 data; the two trailing junk bytes must not be
  // decoded.
  const Bytes g4_then_junk = {0xC0, 0x04, 0x00, 0x40, 0xFF, 0x12};  // V0 V0, EOFB, junk
  // Invalid arguments return kInvalidArgument and write nothing. Empty input with count 0 succeeds
  // and writes nothing.
  const Case cases[] = {
      {"empty input", {}, 0, 0, 8, 0, {}},
      {"negative count", two_rows, -1, 0, 8, pdfcodecs::rc::kInvalidArgument, {}},
      {"no columns", two_rows, 2, 0, 0, pdfcodecs::rc::kInvalidArgument, {}},
      {"too many columns", two_rows, 2, 0, static_cast<int>(kCcittMaxWidth) + 1, pdfcodecs::rc::kInvalidArgument, {}},
      {"rows without EOLs decode to the end of the count", two_rows, 2, 0, 8, 0, {0xFF, 0xFF}},
      {"a count cut inside a row keeps the whole rows", two_rows, 1, 0, 8, 0, {0xFF}},
      {"G4 stops at EOFB", g4_then_junk, 6, -1, 8, 0, {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.K = c.K;
    p.columns = static_cast<std::uint32_t>(c.columns);
    const Result r = Decompress(c.input, 0, c.count, p);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.output, c.output);
  }

  // After EOFB nothing more is read: the first 16384-byte block holds it.
  Bytes long_tail = g4_then_junk;
  // The stream is padded to 50000 bytes, but the filter reads at most one 16384-byte block because
  // the EOFB lies inside it.
  long_tail.resize(50000, 0xA5);
  RecordingStream tail_in(long_tail), tail_out;
  // Arguments: out, in, position, count, K, EndOfLine, byte align, columns, rows, EndOfBlock,
  // BlackIs1.
  EXPECT_EQ(Decompress_CCITT_2(&tail_out, &tail_in, 0, 50000, -1, 0, 0, 8, 0, 0, 0), 0);
  EXPECT_EQ(tail_in.ReadEnd(), 16384u);
  EXPECT_EQ(tail_out.Written(), (Bytes{0xFF, 0xFF}));

  // A failing seek is returned before anything else happens.
  RecordingStream in(two_rows), out;
  // The first Seek call fails with kEndOfData; the output stream must see no call of any kind.
  in.FailCall("Seek", 1, pdfcodecs::rc::kEndOfData);
  EXPECT_EQ(Decompress_CCITT_2(&out, &in, 0, 2, 0, 0, 0, 8, 0, 0, 0), pdfcodecs::rc::kEndOfData);
  EXPECT_EQ(out.Calls().size(), 0u);
  // Decompress_CCITT takes the whole stream.
  RecordingStream whole(two_rows), out2;
  EXPECT_EQ(Decompress_CCITT(&out2, &whole, 0, 0, 0, 8, 0, 0, 0), 0);
  EXPECT_EQ(out2.Written(), (Bytes{0xFF, 0xFF}));
}

TEST(CcittFilters, CompressThenDecompressGivesTheRowsBack) {
  // Width 1728 has a 216-byte stride, and 216 × 80 = 17280 bytes, so the decoded rows need two
  // writes: 16384 bytes and then 896.
  const Bitmap image = RandomPage(1728, 80, 21);  // more than 16384 bytes of rows
  const Bytes rows = Inverted(image).bits;          // white = 1 bits, BlackIs1 0
  for (FaxParams p : AllModes(image.width, image.height)) {
    // Without BlackIs1, decoding gives the white = 1 rows back unchanged, so they compare directly
    // with the input.
    p.black_is_1 = false;
    SCOPED_TRACE(p.Name());
    const Result encoded = Compress(rows, p);
    ASSERT_EQ(encoded.code, 0);
    // The filter's output equals the codec driven piecewise.
    EXPECT_EQ(encoded.output, EncodePieces(rows, p, 7, 5));
    const Result decoded = Decompress(encoded.output, 0, static_cast<std::int64_t>(encoded.output.size()), p);
    EXPECT_EQ(decoded.code, 0);
    EXPECT_EQ(decoded.output, rows);
    EXPECT_EQ(decoded.writes, (std::vector<std::int64_t>{16384, static_cast<std::int64_t>(rows.size()) - 16384}));
  }
}

TEST(CcittFilters, CompressFailures) {
  FaxParams p;
  p.columns = 16;
  p.rows = 3;
  const Bytes two_rows(4, 0xFF);
  // Three rows of 16 columns need 6 bytes, but only 4 are given. The short input is reported as
  // corrupt data and nothing is written.
  EXPECT_EQ(Compress(two_rows, p).code, pdfcodecs::rc::kRuntimeCorruptData);
  EXPECT_TRUE(Compress(two_rows, p).output.empty());
  p.rows = 0;
  // With zero rows and no input, the filter succeeds and writes nothing.
  const Result none = Compress({}, p);
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(none.output.empty());
  p.columns = 0;
  EXPECT_EQ(Compress(two_rows, p).code, pdfcodecs::rc::kInvalidArgument);

  // Out of memory at each allocation is reported, never a crash or a leak.
  p.columns = 16;
  p.rows = 2;
  // Allocations 1 to 4 each fail in turn. A run that makes fewer allocations than n may still
  // succeed. Either way, the count of live blocks must come back to where it was, so nothing
  // leaks.
  for (int n = 1; n <= 4; ++n) {
    const auto live = mk_testing::LiveBlocks();
    mk_testing::FailNthAllocation(static_cast<std::uint64_t>(n));
    const Result r = Compress(two_rows, p);
    mk_testing::FailNthAllocation(0);
    EXPECT_TRUE(r.code == 0 || r.code == pdfcodecs::rc::kRuntimeOutOfMemory) << n << " " << r.code;
    EXPECT_EQ(mk_testing::LiveBlocks(), live);
  }
}
