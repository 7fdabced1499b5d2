#include "jbig2/refinement.h"

#include <gtest/gtest.h>

#include <vector>

#include "jbig2/arith_coder.h"
#include "jbig2_test_support.h"

namespace {

using jbig2test::Bitmap;
using jbig2test::Bytes;

// The reference with a few pixels flipped: close enough for typical rows
// and uniform neighbourhoods to occur, different enough to need coding.
Bitmap Perturbed(const Bitmap& reference, std::uint32_t seed) {
  Bitmap out = reference;
  const Bitmap noise = jbig2test::RandomBitmap(reference.width, reference.height, seed, 2);
  for (std::size_t i = 0; i < out.rows.size(); ++i) out.rows[i] ^= noise.rows[i];
  return out;
}

struct ProcedureCase {
  std::uint8_t gr_template;
  std::int8_t at[4];
  std::int32_t dx, dy;
};

constexpr ProcedureCase kCases[] = {
    {0, {-1, -1, -1, -1}, 0, 0},   {1, {-1, -1, -1, -1}, 0, 0},    {0, {-2, 0, 1, 1}, 0, 0},
    {0, {-40, 0, -3, -2}, 0, 0},   {0, {3, -1, 2, 2}, 0, 0},       {0, {-1, -1, -1, -1}, 3, -2},
    {1, {-1, -1, -1, -1}, -9, 1},  {0, {-1, -1, -1, -1}, 17, 5},   {0, {-1, -1, -1, -1}, -2147483647, 7},
    {1, {-1, -1, -1, -1}, 0, 100000},
};

// The byte-wise decoder gives back what the plain pixel-by-pixel encoder
// coded, over both templates, moved AT pixels, reference offsets (also far
// past the reference), with and without typical prediction, at widths
// around byte boundaries and wider than the decoder's stack rows; a target
// filled with black first shows any pixel the decoder leaves unwritten.
TEST(Jbig2Refinement, DecodesWhatAPlainEncoderCoded) {
  for (const ProcedureCase& c : kCases)
    for (bool tpgron : {false, true})
      for (std::uint32_t width : {1u, 7u, 8u, 9u, 33u, 301u, 2100u})
        for (int density : {30, 1}) {
          const std::uint32_t height = width > 300 ? 6 : 19;
          const Bitmap reference_bits = jbig2test::RandomBitmap(width, height, width + density, density);
          DJBig2Image reference, target;
          jbig2test::ToImage(reference_bits, reference);
          Bitmap target_bits = Perturbed(reference_bits, width * 3 + 1);
          jbig2test::ToImage(target_bits, target);
          Jbig2RefinementParams params;
          params.gr_template = c.gr_template;
          params.tpgron = tpgron;
          std::copy(c.at, c.at + 4, params.at);
          params.reference = &reference;
          params.dx = c.dx;
          params.dy = c.dy;
          const Bytes code = jbig2test::EncodeRefinementPlain(params, target);

          DJBig2Image out;
          ASSERT_TRUE(out.Create(width, height));
          out.Clear(1);
          std::vector<std::uint8_t> contexts(RefinementContextSize(c.gr_template), 0);
          Jbig2ArithCoder coder;
          coder.InitDecoder(code.data(), code.size());
          ASSERT_EQ(DecodeRefinement(params, coder, contexts.data(), out), 0);
          EXPECT_EQ(jbig2test::FromImage(out), target_bits)
              << "template " << int(c.gr_template) << " at " << int(c.at[0]) << "," << int(c.at[1]) << ","
              << int(c.at[2]) << "," << int(c.at[3]) << " dx " << c.dx << " dy " << c.dy << " tpgron " << tpgron
              << " width " << width << " density " << density;
        }
}

// Symbol dictionaries refine many bitmaps in one code stream: the coder
// and contexts carry over from one call to the next, also with sizes that
// differ from the reference's.
TEST(Jbig2Refinement, BitmapsShareOneCoderAndContexts) {
  const Bitmap a = jbig2test::RandomBitmap(23, 17, 5, 30);
  const Bitmap b = jbig2test::RandomBitmap(40, 9, 6, 30);
  DJBig2Image ref_a, ref_b, target_a, target_b;
  jbig2test::ToImage(a, ref_a);
  jbig2test::ToImage(b, ref_b);
  const Bitmap bits_a = Perturbed(a, 7), bits_b = jbig2test::RandomBitmap(31, 12, 8, 20);
  jbig2test::ToImage(bits_a, target_a);
  jbig2test::ToImage(bits_b, target_b);
  Jbig2RefinementParams pa, pb;
  pa.reference = &ref_a;
  pa.tpgron = true;
  pb.reference = &ref_b;
  pb.dx = -2;
  pb.dy = 1;

  std::vector<std::uint8_t> contexts(RefinementContextSize(0), 0);
  Jbig2ByteBuffer buffer;
  Jbig2ArithCoder encoder;
  encoder.InitEncoder(&buffer);
  jbig2test::EncodeRefinementPlain(pa, target_a, encoder, contexts.data());
  jbig2test::EncodeRefinementPlain(pb, target_b, encoder, contexts.data());
  encoder.Flush();

  std::fill(contexts.begin(), contexts.end(), 0);
  Jbig2ArithCoder decoder;
  decoder.InitDecoder(buffer.Data(), buffer.Size());
  DJBig2Image out_a, out_b;
  ASSERT_TRUE(out_a.Create(23, 17));
  ASSERT_TRUE(out_b.Create(31, 12));
  ASSERT_EQ(DecodeRefinement(pa, decoder, contexts.data(), out_a), 0);
  ASSERT_EQ(DecodeRefinement(pb, decoder, contexts.data(), out_b), 0);
  EXPECT_EQ(jbig2test::FromImage(out_a), bits_a);
  EXPECT_EQ(jbig2test::FromImage(out_b), bits_b);
}

TEST(Jbig2Refinement, RefusesAMissingReference) {
  DJBig2Image out, empty;
  ASSERT_TRUE(out.Create(8, 8));
  std::vector<std::uint8_t> contexts(RefinementContextSize(0), 0);
  const std::uint8_t code[2] = {0xFF, 0xAC};
  Jbig2ArithCoder coder;
  coder.InitDecoder(code, sizeof code);
  Jbig2RefinementParams params;
  EXPECT_EQ(DecodeRefinement(params, coder, contexts.data(), out), -1);
  params.reference = &empty;
  EXPECT_EQ(DecodeRefinement(params, coder, contexts.data(), out), -1);
}

}  // namespace

namespace {

using namespace jbig2test;

// Region information, refinement flags (template 0, nominal AT) and code.
Bytes RefinementRegionData(std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y,
                           std::uint8_t op, const Bytes& code) {
  Bytes d;
  AppendBE32(d, width);
  AppendBE32(d, height);
  AppendBE32(d, x);
  AppendBE32(d, y);
  d.push_back(op);
  d.insert(d.end(), {0, 0xFF, 0xFF, 0xFF, 0xFF});
  d.insert(d.end(), code.begin(), code.end());
  return d;
}

// With nothing referred to, the reference is the page under the region:
// region pixel (x, y) is predicted from page pixel (4 + x, 3 + y), and the
// result replaces that part of the page (its operator is REPLACE).
TEST(Jbig2RefinementRegion, RefinesThePageUnderIt) {
  const Bitmap page_bits = RandomBitmap(24, 12, 21, 40);
  DJBig2Image page;
  ToImage(page_bits, page);
  const Bitmap refined = RandomBitmap(10, 6, 22, 40);
  DJBig2Image target;
  ToImage(refined, target);
  Jbig2RefinementParams params;
  params.reference = &page;
  params.dx = -4;
  params.dy = -3;
  const Bytes stream =
      Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(24, 12)}),
              SegmentBytes({1, 38, {}, 1, GenericRegionData(page_bits, 0, 0, 0)}),
              SegmentBytes({2, 42, {}, 1,
                            RefinementRegionData(10, 6, 4, 3, 4, EncodeRefinementPlain(params, target))})});
  Bitmap expected = page_bits;
  for (std::uint32_t y = 0; y < 6; ++y)
    for (std::uint32_t x = 0; x < 10; ++x) {
      std::uint8_t& byte = expected.rows[(3 + y) * 3 + (4 + x) / 8];
      const auto bit = static_cast<std::uint8_t>(0x80 >> ((4 + x) % 8));
      byte = static_cast<std::uint8_t>(target.GetPixel(x, y) ? byte | bit : byte & ~bit);
    }
  const PageResult r = DecodeStream(stream, 1, 1);
  EXPECT_EQ(r.decode, 0);
  EXPECT_EQ(r.page, expected);
}

// References that cannot serve, and sizes a few bytes may declare.
TEST(Jbig2RefinementRegion, UnusableReferencesAndSizesFail) {
  const Bitmap small = RandomBitmap(8, 4, 3);
  const Bytes code = {0xFF, 0xAC};
  const Bytes page = SegmentBytes({0, 48, {}, 1, PageInfoData(16, 8)});
  const Bytes intermediate = SegmentBytes({1, 36, {}, 1, GenericRegionData(small, 0, 0, 0)});
  const Bytes immediate = SegmentBytes({1, 38, {}, 1, GenericRegionData(small, 0, 0, 0)});
  const Bytes dictionary = SegmentBytes({1, 16, {}, 1, {0, 4, 1, 0, 0, 0, 1, 0xFF, 0xAC}});
  struct Case {
    const char* what;
    Bytes stream;
    int expected;
  };
  const Case cases[] = {
      {"an intermediate region",
       Concat({page, intermediate, SegmentBytes({2, 42, {1}, 1, RefinementRegionData(8, 4, 0, 0, 0, code)})}), 0},
      {"an immediate region (drawn and gone)",
       Concat({page, immediate, SegmentBytes({2, 42, {1}, 1, RefinementRegionData(8, 4, 0, 0, 0, code)})}), -1},
      {"a pattern dictionary",
       Concat({page, dictionary, SegmentBytes({2, 42, {1}, 1, RefinementRegionData(8, 4, 0, 0, 0, code)})}), -1},
      {"a missing segment", Concat({page, SegmentBytes({2, 42, {1}, 1, RefinementRegionData(8, 4, 0, 0, 0, code)})}),
       -1},
      {"no coded data", Concat({page, SegmentBytes({2, 42, {}, 1, RefinementRegionData(8, 4, 0, 0, 0, {})})}), -1},
      {"a region past the pixel cap",
       Concat({page, SegmentBytes({2, 40, {}, 1, RefinementRegionData(0xFFFFFFFFu, 2, 0, 0, 0, code)})}), -1},
      {"the page refined far off it",
       Concat({page, SegmentBytes({2, 42, {}, 1, RefinementRegionData(8, 4, 0x80000000u, 0x80000000u, 0, code)})}),
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeStream(c.stream, c.stream.size(), 1).decode, c.expected) << c.what;
}

}  // namespace
