/*
 * Tests the JBIG2 arithmetic coder against the T.88 Annex H.2 sequence in both directions, on
 * round trips of random decisions across sixteen contexts, and on decoding far beyond the end of
 * its input. Each context is a byte passed by reference that starts at zero and that the coder
 * updates, so encoder and decoder must each keep their own copy.
 */
#include "jbig2/arith_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// T.88 Annex H.2: 256 decisions in one context, and the code bytes.
const std::vector<std::uint8_t> kAnnexHDecisions = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                                    0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                                    0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const std::vector<std::uint8_t> kAnnexHCode = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                               0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                               0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

TEST(Jbig2ArithCoder, EncodesAnnexHSequence) {
  Jbig2ByteBuffer out;
  // A byte already in the buffer before InitEncoder must survive, with the code appended after it.
  out.AppendByte(0x5A);  // bytes already in the buffer stay as they are
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  std::uint8_t cx = 0;
  for (std::uint8_t byte : kAnnexHDecisions)
    for (int bit = 7; bit >= 0; --bit) coder.Encode(cx, (byte >> bit) & 1);
  coder.Flush();
  std::vector<std::uint8_t> expected = {0x5A};
  expected.insert(expected.end(), kAnnexHCode.begin(), kAnnexHCode.end());
  EXPECT_EQ(std::vector<std::uint8_t>(out.Data(), out.Data() + out.Size()), expected);
}

TEST(Jbig2ArithCoder, DecodesAnnexHSequence) {
  Jbig2ArithCoder coder;
  coder.InitDecoder(kAnnexHCode.data(), kAnnexHCode.size());
  std::uint8_t cx = 0;
  std::vector<std::uint8_t> decoded;
  for (std::size_t i = 0; i < kAnnexHDecisions.size(); ++i) {
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = byte << 1 | static_cast<unsigned>(coder.Decode(cx));
    decoded.push_back(static_cast<std::uint8_t>(byte));
  }
  EXPECT_EQ(decoded, kAnnexHDecisions);
  // The decoder may stop early but must never move past the end of its code bytes.
  EXPECT_LE(coder.DecoderPosition(), kAnnexHCode.size());
}

TEST(Jbig2ArithCoder, RoundTripsRandomDecisionsInRandomContexts) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    // The chance of a 1 goes through 5, 25, 45, 65 and 85 percent as the seed changes.
    const int skew = static_cast<int>(seed % 5) * 20 + 5;  // from nearly even to nearly certain
    std::vector<std::pair<unsigned, int>> decisions(4000 + seed * 100);
    for (auto& d : decisions) d = {rng() % 16, static_cast<int>(rng() % 100) < skew ? 1 : 0};
    Jbig2ByteBuffer out;
    Jbig2ArithCoder encoder;
    encoder.InitEncoder(&out);
    // The encoder and decoder context arrays both start at zero. The same sequence of decisions
    // then drives them through the same states.
    std::uint8_t contexts[16] = {};
    for (auto [cx, d] : decisions) encoder.Encode(contexts[cx], d);
    encoder.Flush();
    ASSERT_GE(out.Size(), 2u);
    // Every flushed stream is expected to end with the byte 0xAC, as the Annex H code does.
    EXPECT_EQ(out.Data()[out.Size() - 1], 0xAC);

    Jbig2ArithCoder decoder;
    decoder.InitDecoder(out.Data(), out.Size());
    std::uint8_t dcontexts[16] = {};
    for (std::size_t i = 0; i < decisions.size(); ++i)
      ASSERT_EQ(decoder.Decode(dcontexts[decisions[i].first]), decisions[i].second) << "seed " << seed << " #" << i;
  }
}

TEST(Jbig2ArithCoder, DecodingPastTheEndReadsNothingMore) {
  const std::uint8_t code[2] = {0x12, 0x34};
  Jbig2ArithCoder coder;
  coder.InitDecoder(code, sizeof code);
  std::uint8_t cx = 0;
  // Ten thousand decisions from two code bytes force the decoder past its input, and it still must
  // not read beyond the array.
  for (int i = 0; i < 10000; ++i) coder.Decode(cx);
  EXPECT_LE(coder.DecoderPosition(), sizeof code);
}

}  // namespace
