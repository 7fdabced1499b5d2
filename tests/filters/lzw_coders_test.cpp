/*
 * Tests the LZW_Decoder and LZW_Encoder engines by feeding input in pieces and draining output
 * through a fixed-size block, then checking result codes, exact code streams and round trips.
 * DecodePieces and EncodePieces follow the call order the engines need: start with an early-change
 * setting, set the output and input buffers, call Decompress or Compress repeatedly, and finish an
 * encoder with FinishCompress. Results are compared with streams packed by hand with PackCodes,
 * with the LZWEncode and LZWDecode filters run through RunFilter, and with shared test files. A
 * copied encoder is also checked to finish on its own table.
 */
#include "pdfcodecs/filters/lzw_coders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "filter_run.h"
#include "lzw_codes.h"
#include "pdfcodecs/filters/lzw_filters.h"
#include "pdfcodecs/result_codes.h"
#include "sample_data.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::Code;
using testsupport::PackCodes;
namespace rc = pdfcodecs::rc;

struct Decoded {
  QKRESULT code;
  Bytes output;
};

// The input buffer starts empty, so the first Decompress returns kNeedInput. Each kNeedInput then
// gets up to `piece` more bytes, and any other code drains the block into `out`. For example, 10
// bytes with a piece of 4 are fed as 4, 4 and 2. Only kOutputFull keeps the loop going; any other
// code is returned together with the output collected so far.
Decoded DecodePieces(const Bytes& data, std::uint32_t early_change, std::size_t piece, std::size_t room) {
  LZW_Decoder lzw;
  EXPECT_EQ(lzw.StartDecompress(early_change), 0);
  Bytes out, block(room);
  std::size_t at = 0;
  lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
  lzw.SetInBuffer(data.data(), 0);
  for (;;) {
    QKRESULT code = lzw.Decompress();
    // Once every byte has been fed, a further kNeedInput falls through, is drained, and is
    // returned as the final code instead of looping forever.
    if (code == rc::kNeedInput && at < data.size()) {
      std::size_t n = std::min(piece, data.size() - at);
      lzw.SetInBuffer(data.data() + at, static_cast<std::uint32_t>(n));
      at += n;
      continue;
    }
    // GetUsedOut is used as the count of bytes written since the last SetOutBuffer, so the block
    // must be handed back before the next call.
    out.insert(out.end(), block.begin(), block.begin() + lzw.GetUsedOut());
    lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
    if (code != rc::kOutputFull) return {code, out};
  }
}

// Each piece is compressed until the encoder wants more input, draining the block whenever it
// reports kOutputFull. FinishCompress is then repeated until kDataEnded. Empty data skips the
// loop, so only FinishCompress produces output.
Bytes EncodePieces(const Bytes& data, std::uint32_t early_change, std::size_t piece, std::size_t room) {
  LZW_Encoder lzw;
  EXPECT_EQ(lzw.StartCompress(early_change), 0);
  Bytes out, block(room);
  auto drain = [&] {
    out.insert(out.end(), block.begin(), block.begin() + lzw.GetUsedOut());
    lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
  };
  lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
  for (std::size_t at = 0; at < data.size(); at += piece) {
    lzw.SetInBuffer(data.data() + at, static_cast<std::uint32_t>(std::min(piece, data.size() - at)));
    QKRESULT code;
    while ((code = lzw.Compress()) == rc::kOutputFull) drain();
    EXPECT_EQ(code, rc::kNeedInput);
  }
  QKRESULT code;
  while ((code = lzw.FinishCompress()) == rc::kOutputFull) drain();
  EXPECT_EQ(code, rc::kDataEnded);
  // kDataEnded can leave the last bytes in the block, so they are collected here.
  drain();
  return out;
}

TEST(LzwCoders, NotStarted) {
  LZW_Decoder decoder;
  LZW_Encoder encoder;
  // Every entry point refuses to run before StartDecompress or StartCompress.
  EXPECT_EQ(decoder.Decompress(), rc::kNotStarted);
  EXPECT_EQ(encoder.Compress(), rc::kNotStarted);
  EXPECT_EQ(encoder.FinishCompress(), rc::kNotStarted);
}

TEST(LzwCoders, SmallStreams) {
  // Every stream starts with a clear code, an empty one too.
  EXPECT_EQ(EncodePieces({}, 1, 1, 1), (Bytes{0x80, 0x40, 0x40}));
  // One literal byte gives three 9-bit codes: clear (256), the byte itself (65) and end of data
  // (257).
  EXPECT_EQ(EncodePieces({0x41}, 1, 1, 1), PackCodes({{256, 9}, {65, 9}, {257, 9}}));
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  const Case cases[] = {
      {"KwKwK", PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}}), {65, 65, 65}},
      {"Aldus order", PackCodes({{256, 9}, {0, 9}, {65, 9}, {258, 9}, {257, 9}}, true), {0, 65, 0, 65}},
      {"clear inside", PackCodes({{256, 9}, {65, 9}, {66, 9}, {256, 9}, {67, 9}, {258, 9}, {257, 9}}),
       {65, 66, 67, 67, 67}},
  };
  for (const auto& c : cases) {
    // A piece and room of 100 exceed every input here, so each stream is fed in a single
    // SetInBuffer after the first kNeedInput.
    Decoded d = DecodePieces(c.input, 1, 100, 100);
    EXPECT_EQ(d.code, rc::kDataEnded) << c.name;
    EXPECT_EQ(d.output, c.expected) << c.name;
  }
}

// No output buffer at all (null, size 0) is simply a full one.
TEST(LzwCoders, NullOutputBufferIsFull) {
  const Bytes codes = PackCodes({{256, 9}, {65, 9}, {66, 9}, {257, 9}});
  LZW_Decoder decoder;
  ASSERT_EQ(decoder.StartDecompress(1), 0);
  decoder.SetInBuffer(codes.data(), static_cast<std::uint32_t>(codes.size()));
  decoder.SetOutBuffer(nullptr, 0);
  // With no room at all, the decoder reports a full output instead of failing. The next call,
  // given 4 bytes, still yields both literals.
  EXPECT_EQ(decoder.Decompress(), rc::kOutputFull);
  std::uint8_t out[4];
  decoder.SetOutBuffer(out, sizeof out);
  EXPECT_EQ(decoder.Decompress(), rc::kDataEnded);
  EXPECT_EQ(Bytes(out, out + decoder.GetUsedOut()), (Bytes{65, 66}));

  const std::uint8_t input[] = {'A', 'B'};
  LZW_Encoder encoder;
  ASSERT_EQ(encoder.StartCompress(1), 0);
  encoder.SetInBuffer(input, 2);
  encoder.SetOutBuffer(nullptr, 0);
  EXPECT_EQ(encoder.Compress(), rc::kOutputFull);
  // FinishCompress also reports kOutputFull while it has nowhere to write.
  EXPECT_EQ(encoder.FinishCompress(), rc::kOutputFull);
}

TEST(LzwCoders, EarlyChangeSettingsAreReadBackAndDiffer) {
  Bytes plain = testsupport::RepetitiveData(30000);
  // The whole input goes in as one piece with a 64 KiB block, so the two streams differ only in
  // the early-change setting.
  Bytes early = EncodePieces(plain, 1, plain.size(), 1 << 16);
  Bytes late = EncodePieces(plain, 0, plain.size(), 1 << 16);
  EXPECT_NE(early, late);
  EXPECT_EQ(DecodePieces(early, 1, 1 << 16, 1 << 16).output, plain);
  EXPECT_EQ(DecodePieces(late, 0, 1 << 16, 1 << 16).output, plain);
  // The late form widens exactly one code later.
  auto first_wide = [](const Bytes& stream, std::uint32_t e) {
    auto codes = testsupport::WalkCodes(stream, e);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // WidthFor adds the early change to `next`, so with early change 1 the width grows at next
      // 511, and with 0 at next 512.
      if (testsupport::WidthFor(codes[i].next, e) > 9) return i;
    }
    return codes.size();
  };
  EXPECT_EQ(first_wide(late, 0), first_wide(early, 1) + 1);
}

TEST(LzwCoders, BothEnginesReadEachOther) {
  for (std::size_t n : {1u, 100u, 4000u, 16384u, 70000u}) {
    for (const Bytes& plain : {testsupport::RandomData(n, 8), testsupport::RepetitiveData(n, 9)}) {
      // Piece and block sizes of 1000 and 777 put the buffer boundaries at uneven points within
      // the code stream.
      Bytes ours = EncodePieces(plain, 1, 1000, 777);
      auto theirs = testsupport::RunFilter(LZWEncode, plain);
      ASSERT_EQ(theirs.code, 0);
      EXPECT_EQ(DecodePieces(theirs.output, 1, 999, 555).output, plain) << n;
      auto back = testsupport::RunFilter(
          [](QKIO* out, QKIO* in, std::int32_t count, std::int64_t pos) { return LZWDecode(out, in, pos, count, 1); },
          ours);
      EXPECT_EQ(back.output, plain) << n;
      // The two encoders agree bit for bit; LZWEncode's padding code may
      // add one zero byte at the end.
      Bytes trimmed = theirs.output;
      if (trimmed.size() == ours.size() + 1 && trimmed.back() == 0) trimmed.pop_back();
      EXPECT_EQ(ours, trimmed) << n;
    }
  }
}

TEST(LzwCoders, PiecesOfEverySizeGiveTheSameResult) {
  Bytes plain = testsupport::RepetitiveData(5000);
  Bytes whole = EncodePieces(plain, 1, plain.size(), 1 << 16);
  for (std::size_t piece = 1; piece <= 40; ++piece) {
    for (std::size_t room : {1u, 5u, 4096u}) {
      // Every piece size from 1 to 40 bytes, combined with a block of 1, 5 or 4096 bytes, must
      // reproduce the single-piece encoding byte for byte.
      ASSERT_EQ(EncodePieces(plain, 1, piece, room), whole) << piece << " " << room;
      Decoded d = DecodePieces(whole, 1, piece, room);
      ASSERT_EQ(d.code, rc::kDataEnded);
      ASSERT_EQ(d.output, plain) << piece << " " << room;
    }
  }
}

TEST(LzwCoders, DecodesSharedFilesAndCopies) {
  REQUIRE_SHARED_TESTDATA();
  auto dir = testsupport::SharedTestData() / "filters";
  auto plain = testsupport::ReadFile(dir / "page.pbm");
  Decoded d = DecodePieces(testsupport::ReadFile(dir / "page.pbm.lzw"), 1, 4096, 4096);
  EXPECT_EQ(d.code, rc::kDataEnded);
  EXPECT_EQ(d.output, plain);

  // A copy continues on its own table.
  LZW_Encoder a;
  ASSERT_EQ(a.StartCompress(1), 0);
  Bytes first(plain.begin(), plain.begin() + 3000), out_a(1 << 16), out_b(1 << 16);
  a.SetInBuffer(first.data(), static_cast<std::uint32_t>(first.size()));
  a.SetOutBuffer(out_a.data(), static_cast<std::uint32_t>(out_a.size()));
  ASSERT_EQ(a.Compress(), rc::kNeedInput);
  const std::uint32_t before = a.GetUsedOut();
  // The copy is taken after 3000 bytes are consumed but before finishing, so any pending codes and
  // the table state are duplicated.
  LZW_Encoder b = a;
  b.SetOutBuffer(out_b.data(), static_cast<std::uint32_t>(out_b.size()));
  ASSERT_EQ(a.FinishCompress(), rc::kDataEnded);
  ASSERT_EQ(b.FinishCompress(), rc::kDataEnded);
  // `a` keeps writing after its first `before` bytes, while `b` starts at the beginning of its own
  // buffer, so the finishing output is compared by length first.
  ASSERT_EQ(a.GetUsedOut() - before, b.GetUsedOut());
  EXPECT_TRUE(std::equal(out_b.begin(), out_b.begin() + b.GetUsedOut(), out_a.begin() + before));
}

}  // namespace
