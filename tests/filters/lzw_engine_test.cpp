#include "pdfcodecs/filters/lzw_engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "filter_run.h"
#include "lzw_codes.h"
#include "pdfcodecs/filters/lzw_filters.h"
#include "sample_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::Code;
using testsupport::PackCodes;

struct Decoded {
  std::int32_t status;
  Bytes output;
};

// Drives an LZWControl decoder with input pieces of `piece` bytes and an
// output buffer of `room` bytes.
Decoded DecodePieces(const Bytes& data, std::int32_t early_change, std::size_t piece, std::size_t room) {
  LZWControl lzw;
  Bytes out, block(room);
  std::size_t at = std::min(piece, data.size());
  lzw.SetInBuffer(data.data(), static_cast<std::uint32_t>(at));
  lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
  EXPECT_EQ(lzw.StartDecompress(early_change), 0);
  for (;;) {
    std::int32_t status = lzw.Decompress();
    if (status == LZWControl::kOutputFull || status == LZWControl::kEndOfDataOutputFull ||
        status == LZWControl::kEndOfData || (status == LZWControl::kNeedsInput && at == data.size())) {
      out.insert(out.end(), block.begin(), block.begin() + lzw.GetAvailOut());
      lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
      if (status == LZWControl::kOutputFull) continue;
      return {status, out};
    }
    if (status != LZWControl::kNeedsInput) return {status, out};
    std::size_t n = std::min(piece, data.size() - at);
    lzw.SetInBuffer(data.data() + at, static_cast<std::uint32_t>(n));
    at += n;
  }
}

Bytes EncodePieces(const Bytes& data, std::size_t piece, std::size_t room) {
  LZWControl lzw;
  Bytes out, block(room);
  std::size_t at = std::min(piece, data.size());
  static const std::uint8_t kNothing = 0;
  lzw.SetInBuffer(data.empty() ? &kNothing : data.data(), static_cast<std::uint32_t>(at));
  lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
  EXPECT_EQ(lzw.StartCompress(), 0);
  for (;;) {
    std::int32_t status = lzw.Compress();
    if (status == LZWControl::kOutputFull || status == LZWControl::kFinishingOutputFull || status == LZWControl::kFinished) {
      out.insert(out.end(), block.begin(), block.begin() + lzw.GetAvailOut());
      lzw.SetOutBuffer(block.data(), static_cast<std::uint32_t>(room));
      if (status == LZWControl::kFinished) return out;
      continue;
    }
    EXPECT_EQ(status, LZWControl::kNeedsInput);
    if (status != LZWControl::kNeedsInput) return out;
    if (at == data.size()) {
      lzw.FinishCompress();
      continue;
    }
    std::size_t n = std::min(piece, data.size() - at);
    lzw.SetInBuffer(data.data() + at, static_cast<std::uint32_t>(n));
    at += n;
  }
}

Bytes Text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

TEST(LzwEngine, EncoderOutputForSmallInputs) {
  EXPECT_EQ(EncodePieces({}, 1, 16), (Bytes{0x80, 0x40, 0x40}));
  EXPECT_EQ(EncodePieces({0x41}, 1, 16), (Bytes{0x80, 0x10, 0x60, 0x20}));
  // The padding code pushes out the last bits; the zero bits left over are
  // dropped.
  EXPECT_EQ(EncodePieces(Text("ABABABA"), 1, 16),
            PackCodes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}}));
}

TEST(LzwEngine, DecodesHandMadeStreams) {
  struct Case {
    const char* name;
    Bytes input;
    std::int32_t early_change;
    Bytes expected;
  };
  // The string plus its own first byte: code 258 arrives as the next code.
  const Bytes kwkwk = PackCodes({{256, 9}, {65, 9}, {258, 9}, {257, 9}});
  // Least significant bit first; 0x00 0x01 marks it whatever early change
  // is passed.
  const Bytes aldus = PackCodes({{256, 9}, {0, 9}, {65, 9}, {258, 9}, {257, 9}}, true);
  const Case cases[] = {
      {"KwKwK", kwkwk, 1, Text("AAA")},
      {"Aldus order", aldus, 1, {0, 0x41, 0, 0x41}},
      {"no end-of-data code", PackCodes({{256, 9}, {66, 9}, {67, 9}}), 1, Text("BC")},
      {"clear inside", PackCodes({{256, 9}, {65, 9}, {66, 9}, {256, 9}, {67, 9}, {258, 9}, {257, 9}}), 1,
       Text("ABCCC")},
      {"code beyond the table repeats the string", PackCodes({{65, 9}, {66, 9}, {300, 9}, {257, 9}}), 1,
       Text("ABB")},
  };
  for (const auto& c : cases) {
    Decoded d = DecodePieces(c.input, c.early_change, 4096, 4096);
    EXPECT_EQ(d.output, c.expected) << c.name;
  }
}

// Literal codes 0, 1, 2, ... each add one entry; the width grows after entry
// 510 (early change 1) or 511 (early change 0).
TEST(LzwEngine, WidthSwitchPointsForBothEarlyChangeSettings) {
  for (std::uint32_t early : {0u, 1u}) {
    std::vector<Code> codes{{256, 9}};
    Bytes expected;
    std::uint32_t next = 258;
    for (std::uint32_t i = 0; i < 1200; ++i) {
      std::uint32_t byte = (i * 7) % 256;
      codes.push_back({byte, testsupport::WidthFor(next, early)});
      if (i > 0) ++next;
      expected.push_back(static_cast<std::uint8_t>(byte));
    }
    codes.push_back({257, testsupport::WidthFor(next, early)});
    Bytes stream = PackCodes(codes);
    EXPECT_EQ(DecodePieces(stream, static_cast<std::int32_t>(early), 4096, 65536).output, expected) << early;
    EXPECT_NE(DecodePieces(stream, static_cast<std::int32_t>(1 - early), 4096, 65536).output, expected) << early;
  }
}

TEST(LzwEngine, PiecesOfEverySizeGiveTheSameResult) {
  Bytes plain = testsupport::RepetitiveData(6000);
  Bytes encoded = EncodePieces(plain, plain.size(), 1 << 16);
  for (std::size_t piece = 1; piece <= 40; ++piece) {
    for (std::size_t room : {1u, 3u, 7u, 64u, 4096u}) {
      ASSERT_EQ(DecodePieces(encoded, 1, piece, room).output, plain) << piece << " " << room;
      ASSERT_EQ(EncodePieces(plain, piece, room), encoded) << piece << " " << room;
    }
  }
}

TEST(LzwEngine, ClearCodeFollowsEntry4095AndWidthsMatchTheDecoder) {
  for (const Bytes& plain : {testsupport::RandomData(20000), testsupport::RepetitiveData(200000)}) {
    Bytes encoded = EncodePieces(plain, 4096, 4096);
    auto codes = testsupport::WalkCodes(encoded);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back().code, 257u);
    int clears = 0;
    for (std::size_t i = 1; i < codes.size(); ++i) {
      if (codes[i].code != 256) continue;
      ++clears;
      EXPECT_EQ(codes[i].next, 4096u);  // the table was full
    }
    EXPECT_GT(clears, 0);
    EXPECT_EQ(DecodePieces(encoded, 1, 4096, 4096).output, plain);
  }
}

// The final code before end-of-data adds a decoder entry; when that entry
// reaches a switch point the end-of-data code is read one bit wider, so the
// encoder writes it so.
TEST(LzwEngine, EndOfDataCodeIsWrittenInTheWidthTheDecoderReads) {
  for (std::size_t n = 500; n < 540; ++n) {
    Bytes plain(n);
    for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>((i * i + i / 3) % 256);
    Bytes encoded = EncodePieces(plain, n, 4096);
    auto codes = testsupport::WalkCodes(encoded);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back().code, 257u) << n;
    EXPECT_EQ(DecodePieces(encoded, 1, 4096, 4096).output, plain) << n;
  }
}

// An output buffer larger than the decoder's history: one call's strings
// then overflow the history on their own, and later calls copy from what is
// kept of them.
TEST(LzwEngine, OutputBuffersLargerThanTheHistory) {
  Bytes plain = testsupport::RepetitiveData(400000);
  Bytes noisy = testsupport::RandomData(100000, 5);
  plain.insert(plain.begin() + 150000, noisy.begin(), noisy.end());
  Bytes encoded = EncodePieces(plain, plain.size(), 1 << 16);
  for (std::size_t piece : {encoded.size(), encoded.size() / 3, std::size_t{50000}}) {
    for (std::size_t room : {std::size_t{70000}, std::size_t{1} << 20}) {
      EXPECT_EQ(DecodePieces(encoded, 1, piece, room).output, plain) << piece << " " << room;
    }
  }
}

}  // namespace
