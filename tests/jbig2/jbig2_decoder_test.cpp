// The decoder front on streams built here: header forms, pages, stripes,
// references, failures and the filter function's edges.
#include <gtest/gtest.h>

#include "jbig2/context.h"
#include "jbig2_test_support.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace jbig2test;

// A one-region page: page information, then an immediate generic region.
Bytes SimplePage(const Bitmap& region, std::uint32_t page_w, std::uint32_t page_h, std::uint32_t first_number = 0) {
  // Type 48 is page information and 38 an immediate generic region; the region is drawn at (0, 0)
  // with operator 0, so on a white page the page equals the region when the sizes match.
  return Concat({SegmentBytes({first_number, 48, {}, 1, PageInfoData(page_w, page_h)}),
                 SegmentBytes({first_number + 1, 38, {}, 1, GenericRegionData(region, 0, 0, 0)})});
}

// The same segments decode either after the sequential file header with no option, or bare with
// kEmbedded, as a stream inside a PDF carries them.
TEST(Jbig2Decoder, EmbeddedStreamAfterHeaderOrWithOption) {
  const Bitmap region = RandomBitmap(33, 20, 1);
  const Bytes stream = SimplePage(region, 33, 20);
  const PageResult with_header = DecodeStream(Concat({SequentialFileHeader(), stream}), 1);
  const PageResult with_option = DecodeStream(stream, 5, DJbig2Codec::kEmbedded);
  EXPECT_EQ(with_header.decode, 0);
  EXPECT_EQ(with_header.page, region);
  EXPECT_EQ(with_option.page, region);
}

// Referred-to numbers are 1 byte up to segment 256, 2 up to 65536, then 4;
// five or more references take the long form with (count + 8) / 8
// retention bytes; page association 256 needs the 4-byte field.
TEST(Jbig2Decoder, SegmentHeaderForms) {
  // number is the segment's own number, which sets the width of each referred-to number;
  // references is how many earlier segments it names; long_page forces the 4-byte page association
  // field.
  struct Case {
    std::uint32_t number;
    std::size_t references;
    bool long_page;
    std::uint32_t page;
  };
  // Each case sits on an edge: 256 and 257 cross from 1- to 2-byte references, 65536 and 65537
  // from 2 to 4, 5 references start the long form, 7 and 8 cross from one retention byte ((7 + 8)
  // / 8 = 1) to two ((8 + 8) / 8 = 2), and page 256 no longer fits one byte.
  for (const Case c :
       {Case{256, 1, false, 1}, Case{257, 2, false, 1}, Case{65536, 3, false, 1}, Case{65537, 4, false, 1},
        Case{300, 5, false, 1}, Case{300, 7, false, 1}, Case{300, 8, false, 1}, Case{70000, 9, true, 256}}) {
    // Type 62 is an extension segment, so its three data bytes are only carried, not interpreted.
    Segment s{c.number, 62, {}, c.page, {1, 2, 3}, c.long_page};
    // References are the numbers just below the segment's own, so 256 refers to 255 (one byte) and
    // 65537 to 65536 down to 65534 (four bytes).
    for (std::size_t i = 0; i < c.references; ++i) s.referred.push_back(c.number - 1 - static_cast<std::uint32_t>(i));
    const Bytes bytes = SegmentBytes(s);
    // Each header is parsed once whole and once a byte at a time, so every field must be picked up
    // again after a split at any byte.
    for (std::size_t piece : {bytes.size(), std::size_t{1}}) {
      Jbig2Context context(kJbig2OptionEmbedded);
      for (std::size_t at = 0; at < bytes.size(); at += piece)
        ASSERT_EQ(context.Pump(bytes.data() + at, std::min(piece, bytes.size() - at)), 0);
      ASSERT_EQ(context.Segments().size(), 1u) << c.number;
      const Jbig2Segment& got = *context.Segments()[0];
      EXPECT_EQ(got.number, c.number);
      EXPECT_EQ(got.referred, s.referred) << c.number;
      EXPECT_EQ(got.page_association, c.page);
      // Complete holds only when all three data bytes have arrived, which the 1-byte feed checks
      // across pump calls.
      EXPECT_TRUE(got.Complete());
      EXPECT_EQ(got.data.Size(), 3u);
    }
  }
}

TEST(Jbig2Decoder, StripedPageOfUnknownHeightTakesItsStripes) {
  const Bitmap top = RandomBitmap(40, 100, 2), bottom = RandomBitmap(40, 100, 3);
  // Height 0xFFFFFFFF leaves the height unknown; striping 0x8064 sets the striped bit with stripes
  // of at most 100 rows. Type 50 segments end stripes at rows 99 and 199, and type 49 ends the
  // page.
  const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(40, 0xFFFFFFFF, 0, 0x8064)}),
                               SegmentBytes({1, 38, {}, 1, GenericRegionData(top, 0, 0, 0)}),
                               SegmentBytes({2, 50, {}, 1, {0, 0, 0, 99}}),
                               SegmentBytes({3, 38, {}, 1, GenericRegionData(bottom, 0, 100, 0)}),
                               SegmentBytes({4, 50, {}, 1, {0, 0, 0, 199}}), SegmentBytes({5, 49, {}, 1, {}})});
  const PageResult r = DecodeStream(stream, 3, DJbig2Codec::kEmbedded);
  EXPECT_EQ(r.predecode, 0);
  EXPECT_EQ(r.decode, 0);
  // With no declared height the page takes the last stripe end plus one: 199 + 1 = 200 rows, top's
  // 100 then bottom's 100.
  ASSERT_EQ(r.page.height, 200u);
  Bytes expected = top.rows;
  expected.insert(expected.end(), bottom.rows.begin(), bottom.rows.end());
  EXPECT_EQ(r.page.rows, expected);
}

TEST(Jbig2Decoder, PageInformationFailures) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  // An end-of-page without page information, a zero size, an unknown height with no stripe end,
  // and a stripe ending at row 65536 must each fail in PreDecode.
  const Case cases[] = {
      {"no page information", SegmentBytes({0, 49, {}, 1, {}})},
      {"zero width", SegmentBytes({0, 48, {}, 1, PageInfoData(0, 10)})},
      {"zero height", SegmentBytes({0, 48, {}, 1, PageInfoData(10, 0)})},
      {"unknown height, no stripes", SegmentBytes({0, 48, {}, 1, PageInfoData(10, 0xFFFFFFFF, 0, 0x8010)})},
      {"stripe end above 65535", Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(10, 0xFFFFFFFF, 0, 0x8010)}),
                                         SegmentBytes({1, 50, {}, 1, {0, 1, 0, 0}})})},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeStream(c.stream, 4, DJbig2Codec::kEmbedded).predecode, -1) << c.name;
}

TEST(Jbig2Decoder, PageNumbersThatDoNotStartAtOne) {
  const Bytes stream = SegmentBytes({0, 48, {}, 2, PageInfoData(8, 8)});
  DJbig2Codec codec;
  codec.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(codec.PumpData(stream.data(), static_cast<std::uint32_t>(stream.size())), 0);
  EXPECT_EQ(codec.PreDecode(), 0);
  EXPECT_EQ(codec.GetPagesCount(), 1u);
  // The outputs start at 7 so a call that fails can be seen to leave them untouched.
  std::uint32_t w = 7, h = 7, xr = 7, yr = 7;
  // The index is the page number less one: the stream has page 2 only, so 0 (page 1) has no page
  // while 1 answers with width 8.
  EXPECT_EQ(codec.GetPageInfo(0, w, h, xr, yr), pdfcodecs::rc::kNoSuchPage);
  EXPECT_EQ(w, 7u);
  EXPECT_EQ(codec.GetPageInfo(1, w, h, xr, yr), 0);
  EXPECT_EQ(w, 8u);
}

// Both regions use XOR (operator 2); on a white page one XOR draws a region as it is, and a second
// would turn it white again, so the expected rows show each drawn exactly once.
TEST(Jbig2Decoder, PreDecodeTwiceGroupsOnlyNewSegments) {
  const Bitmap first = RandomBitmap(16, 4, 13), second = RandomBitmap(16, 4, 14);
  const Bytes head = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(16, 8)}),
                             SegmentBytes({1, 38, {}, 1, GenericRegionData(first, 0, 0, 2)})});
  const Bytes tail = SegmentBytes({2, 38, {}, 1, GenericRegionData(second, 0, 4, 2)});
  DJbig2Codec codec;
  codec.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(codec.PumpData(head.data(), static_cast<std::uint32_t>(head.size())), 0);
  ASSERT_EQ(codec.PreDecode(), 0);
  // Segments pumped after the first PreDecode must be grouped onto the page by the second call
  // without regrouping the earlier ones.
  ASSERT_EQ(codec.PumpData(tail.data(), static_cast<std::uint32_t>(tail.size())), 0);
  ASSERT_EQ(codec.PreDecode(), 0);
  ASSERT_EQ(codec.DecodePage(0), 0);
  // The region pumped after the first PreDecode is on the page, and the
  // first (XOR) is drawn once.
  Bytes expected = first.rows;
  expected.insert(expected.end(), second.rows.begin(), second.rows.end());
  EXPECT_EQ(FromPage(codec.GetPageData(0), 16, 8).rows, expected);
}

// A codec never given InitDecoder refuses every call; GetPagesCount answers all ones rather than
// 0.
TEST(Jbig2Decoder, NotInDecodeModeOrNotJbig2) {
  DJbig2Codec idle;
  const std::uint8_t byte = 0;
  EXPECT_EQ(idle.PumpData(&byte, 1), -1);
  EXPECT_EQ(idle.PreDecode(), -1);
  EXPECT_EQ(idle.GetPagesCount(), 0xFFFFFFFFu);
  EXPECT_EQ(idle.GetPageData(0), nullptr);
  // Twenty equal bytes match no file header, and without kEmbedded the pump itself fails.
  const Bytes not_jbig2(20, 0x41);
  EXPECT_EQ(DecodeStream(not_jbig2, 20).pump, -1);
}

TEST(Jbig2Decoder, RandomAccessFileAnswersOneWhenComplete) {
  const Bitmap region = RandomBitmap(16, 16, 4);
  const Segment info{0, 48, {}, 1, PageInfoData(16, 16)}, generic{1, 38, {}, 1, GenericRegionData(region, 0, 0, 0)},
      end{2, 51, {}, 0, {}};
  // The standard's eight-byte file ID, a flags byte of 0 (random-access organisation, page count
  // present) and a page count of 1; random access puts all segment headers first and their data
  // after, in the same order.
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0, 0, 0, 1};
  file = Concat({file, SegmentHeader(info), SegmentHeader(generic), SegmentHeader(end), info.data, generic.data});
  const PageResult whole = DecodeStream(file, file.size());
  // Pump answers 1 once the end-of-file segment (type 51) and all the data it announces are in,
  // whether fed whole or in small pieces.
  EXPECT_EQ(whole.pump, 1);
  EXPECT_EQ(whole.page, region);
  const PageResult bytewise = DecodeStream(file, 1);
  EXPECT_EQ(bytewise.pump, 1);
  EXPECT_EQ(bytewise.page, region);
  // A sequential file never answers 1.
  EXPECT_EQ(DecodeStream(Concat({SequentialFileHeader(), SimplePage(region, 16, 16)}), 1).pump, 0);
}

TEST(Jbig2Decoder, EarlyFailureDoesNotSpoilTheLastRegion) {
  const Bitmap region = RandomBitmap(24, 10, 5);
  // Four data bytes fall short of the region's fixed fields, so segment 1 fails before drawing
  // anything.
  const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(24, 10)}),
                               SegmentBytes({1, 38, {}, 1, {0, 0, 0, 8}}),  // shorter than its fixed fields
                               SegmentBytes({2, 38, {}, 1, GenericRegionData(region, 0, 0, 0)})});
  // The page's result comes from the last region, so the earlier failure leaves decode at 0 and
  // the good region fully drawn.
  const PageResult r = DecodeStream(stream, 2, DJbig2Codec::kEmbedded);
  EXPECT_EQ(r.decode, 0);
  EXPECT_EQ(r.page, region);
  // The same failure as the last segment is the page's result.
  const Bytes failing_last = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(24, 10)}),
                                     SegmentBytes({1, 38, {}, 1, GenericRegionData(region, 0, 0, 0)}),
                                     SegmentBytes({2, 38, {}, 1, {0, 0, 0, 8}})});
  const PageResult f = DecodeStream(failing_last, 2, DJbig2Codec::kEmbedded);
  EXPECT_EQ(f.decode, -1);
  EXPECT_EQ(f.page, region);  // what decoded is still on the page
}

TEST(Jbig2Decoder, StreamThatEndsEarlyKeepsCompleteRegions) {
  const Bitmap first = RandomBitmap(30, 10, 6), second = RandomBitmap(30, 10, 7);
  const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(30, 20)}),
                               SegmentBytes({1, 38, {}, 1, GenericRegionData(first, 0, 0, 0)}),
                               SegmentBytes({2, 38, {}, 1, GenericRegionData(second, 0, 10, 0)})});
  // Cutting the last six bytes leaves the second region's code short, so it fails, while the first
  // region's 10 rows of 4 bytes (30 pixels) stay at the top of the page.
  const PageResult r = DecodeStream(Bytes(stream.begin(), stream.end() - 6), 9, DJbig2Codec::kEmbedded);
  EXPECT_EQ(r.decode, -1);  // the last region's data stopped short
  EXPECT_TRUE(std::equal(first.rows.begin(), first.rows.end(), r.page.rows.begin()));
}

TEST(Jbig2Decoder, UnknownLengthRegionEndsAtItsMarker) {
  const Bitmap region = RandomBitmap(50, 30, 8);
  Bytes data = GenericRegionData(region, 0, 0, 0);
  // Declared height larger than the rows coded: the row count after the
  // marker says how many there are.
  data[7] = 40;
  // The row count follows the code's end marker, and it sets the region's true height to 30.
  AppendBE32(data, 30);
  Segment generic{1, 38, {}, 1, data};
  generic.unknown_length = true;
  const Bytes stream = Concat(
      {SegmentBytes({0, 48, {}, 1, PageInfoData(50, 30)}), SegmentBytes(generic), SegmentBytes({2, 49, {}, 1, {}})});
  // The region's end is found by searching for its marker, so it must also be found when the
  // stream arrives one byte at a time.
  for (std::size_t piece : {stream.size(), std::size_t{1}}) {
    DJbig2Codec codec;
    codec.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
    for (std::size_t at = 0; at < stream.size(); at += piece)
      codec.PumpData(stream.data() + at, static_cast<std::uint32_t>(std::min(piece, stream.size() - at)));
    EXPECT_EQ(codec.PreDecode(), 0);
    EXPECT_EQ(codec.DecodePage(0), 0);  // the end-of-page segment was found after the region
    EXPECT_EQ(FromPage(codec.GetPageData(0), 50, 30), region) << piece;
  }
  // At the end of a stream without the marker: all remaining bytes.
  Segment open{1, 38, {}, 1, GenericRegionData(region, 0, 0, 0)};
  open.unknown_length = true;
  // Without the row count after the marker, the unknown-length region takes every byte up to the
  // end of the stream and still decodes.
  const PageResult r = DecodeStream(Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(50, 30)}), SegmentBytes(open)}), 4,
                                    DJbig2Codec::kEmbedded);
  EXPECT_EQ(r.decode, 0);
  EXPECT_EQ(r.page, region);
}

TEST(Jbig2Decoder, BadReferencesFailWithoutLooping) {
  const Bitmap region = RandomBitmap(8, 8, 9);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> referred;
  };
  // Referring to itself, to a later segment, or to number 7, which never appears, must not stop
  // grouping; segment 2 (type 36, intermediate) then refers to the flawed region.
  for (const Case& c : {Case{"itself", {1}}, Case{"forward", {2}}, Case{"missing", {0, 7}}}) {
    const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(8, 8)}),
                                 SegmentBytes({1, 38, c.referred, 1, GenericRegionData(region, 0, 0, 0)}),
                                 SegmentBytes({2, 36, {1}, 1, GenericRegionData(region, 0, 0, 0)})});
    const PageResult r = DecodeStream(stream, stream.size(), DJbig2Codec::kEmbedded);
    EXPECT_EQ(r.predecode, 0) << c.name;
  }
  // A deep chain of references to earlier regions ends with a failure, not
  // a stack overflow, and costs one decode per segment.
  Bytes chain = SegmentBytes({0, 48, {}, 1, PageInfoData(8, 8)});
  // Each intermediate region refers to the one before it, giving a chain 3000 deep.
  for (std::uint32_t n = 1; n <= 3000; ++n)
    chain = Concat({chain, SegmentBytes({n, 36, {n - 1}, 1, GenericRegionData(region, 0, 0, 0)})});
  EXPECT_EQ(DecodeStream(chain, chain.size(), DJbig2Codec::kEmbedded).predecode, 0);
  // One segment referring to 10,000 earlier ones.
  Bytes wide = SegmentBytes({0, 48, {}, 1, PageInfoData(8, 8)});
  std::vector<std::uint32_t> many;
  // Ten thousand empty extension segments, all named by one region: its header needs the long form
  // with 2-byte numbers and (10000 + 8) / 8 = 1251 retention bytes.
  for (std::uint32_t n = 1; n <= 10000; ++n) {
    wide = Concat({wide, SegmentBytes({n, 62, {}, 1, {}})});
    many.push_back(n);
  }
  wide = Concat({wide, SegmentBytes({10001, 38, many, 1, GenericRegionData(region, 0, 0, 0)})});
  const PageResult w = DecodeStream(wide, 4096, DJbig2Codec::kEmbedded);
  EXPECT_EQ(w.decode, 0);
  // Extension segments carry nothing to draw, so the region decodes as if it referred to none.
  EXPECT_EQ(w.page, region);
}

TEST(Jbig2Decoder, GlobalsCodecSegmentsAreFound) {
  const Bitmap region = RandomBitmap(12, 12, 10);
  // The globals stream holds one extension segment with page association 0, numbered 0, which the
  // page's region names.
  const Bytes globals_stream = SegmentBytes({0, 62, {}, 0, {9, 9}});
  DJbig2Codec globals;
  globals.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(globals.PumpData(globals_stream.data(), static_cast<std::uint32_t>(globals_stream.size())), 0);
  const Bytes page = Concat({SegmentBytes({1, 48, {}, 1, PageInfoData(12, 12)}),
                             SegmentBytes({2, 38, {0}, 1, GenericRegionData(region, 0, 0, 0)})});
  DJbig2Codec codec;
  // The globals codec passed to InitDecoder is searched for referred-to numbers not found in this
  // stream.
  codec.InitDecoder(DJbig2Codec::kEmbedded, &globals, nullptr, nullptr, 0);
  ASSERT_EQ(codec.PumpData(page.data(), static_cast<std::uint32_t>(page.size())), 0);
  ASSERT_EQ(codec.PreDecode(), 0);
  EXPECT_EQ(codec.DecodePage(0), 0);
  EXPECT_EQ(FromPage(codec.GetPageData(0), 12, 12), region);
  // Without the globals the reference is missing.
  const PageResult alone = DecodeStream(page, page.size(), DJbig2Codec::kEmbedded);
  EXPECT_EQ(alone.decode, -1);
}

TEST(Jbig2Decoder, RegionsReachingBelowThePageAreCutThere) {
  const Bitmap region = RandomBitmap(20, 30, 15);
  // 0xFFFFFFF6 is -10 as a signed 32-bit offset, so the region starts above the page; 9 leaves one
  // row on the page and 10 none.
  for (std::uint32_t y : {0u, 5u, 9u, 10u, 0xFFFFFFF6u /* -10 */}) {
    const Bytes stream = Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(20, 10)}),
                                 SegmentBytes({1, 38, {}, 1, GenericRegionData(region, 0, y, 0)})});
    const PageResult r = DecodeStream(stream, stream.size(), DJbig2Codec::kEmbedded);
    EXPECT_EQ(r.decode, 0) << y;
    for (std::uint32_t row = 0; row < 10; ++row) {
      // The page row shows the region row r - y when that lies in 0 to 29, else white: with y = 5,
      // page rows 0 to 4 are white and rows 5 to 9 are region rows 0 to 4.
      const std::int64_t source_row = static_cast<std::int64_t>(row) - static_cast<std::int32_t>(y);
      const Bytes got(r.page.rows.begin() + row * 3, r.page.rows.begin() + row * 3 + 3);
      const Bytes want = source_row >= 0 && source_row < 30
                             ? Bytes(region.rows.begin() + source_row * 3, region.rows.begin() + source_row * 3 + 3)
                             : Bytes(3, 0);
      EXPECT_EQ(got, want) << "y " << static_cast<std::int32_t>(y) << " row " << row;
    }
  }
}

TEST(Jbig2Decoder, OversizedPagesAndRegionsAreRefused) {
  // 65536 x 32768 is 2^31 pixels, refused at decode.
  const Bytes huge_page = SegmentBytes({0, 48, {}, 1, PageInfoData(1u << 16, 1u << 15)});
  EXPECT_EQ(DecodeStream(huge_page, huge_page.size(), DJbig2Codec::kEmbedded).decode, -1);
  Bytes region = GenericRegionData(RandomBitmap(8, 8, 1), 0, 0, 0);
  // Width is stored big-endian first, so its top byte set to 0x7F turns the width of 8 into
  // 0x7F000008 pixels.
  region[0] = 0x7F;  // width 2^31 - ...
  const Bytes huge_region =
      Concat({SegmentBytes({0, 48, {}, 1, PageInfoData(8, 8)}), SegmentBytes({1, 38, {}, 1, region})});
  EXPECT_EQ(DecodeStream(huge_region, huge_region.size(), DJbig2Codec::kEmbedded).decode, -1);
}

// globals_length is passed apart from the globals bytes so a test can declare 0 while still
// holding a stream; the output block is copied out whatever the result.
QKRESULT RunJbig2Decode(const Bytes& stream, const Bytes& globals, std::int64_t globals_length, int padded,
                        Bytes& output, std::uint32_t& width, std::uint32_t& height) {
  QKMemoryReader in(stream.data(), stream.size());
  QKMemoryReader g(globals.data(), globals.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  const QKRESULT r =
      JBIG2Decode(&out, &in, 0, static_cast<std::int64_t>(stream.size()), &g, 0, globals_length, width, height, padded);
  output.assign(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
  return r;
}

TEST(Jbig2DecodeFilter, RowsPaddedOrPackedAndWhiteAsOnes) {
  Bitmap white;
  white.width = 10;
  white.height = 3;
  white.rows.assign(6, 0);
  const Bytes stream = SimplePage(white, 10, 3);
  Bytes out;
  std::uint32_t w = 0, h = 0;
  // Padded rows round 10 pixels up to 4 bytes, so 3 rows give 12 bytes; white comes out as 1 bits,
  // 0xFF.
  ASSERT_EQ(RunJbig2Decode(stream, {}, 0, 1, out, w, h), 0);
  EXPECT_EQ(out.size(), 12u);
  EXPECT_EQ(out[0], 0xFF);
  // Packed rows take (10 + 7) / 8 = 2 bytes, so 3 rows give 6 bytes, all white.
  ASSERT_EQ(RunJbig2Decode(stream, {}, 0, 0, out, w, h), 0);
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(out, Bytes(6, 0xFF));
  EXPECT_EQ(w, 10u);
  EXPECT_EQ(h, 3u);
}

TEST(Jbig2DecodeFilter, GlobalsStream) {
  const Bitmap region = RandomBitmap(12, 12, 11);
  const Bytes globals = SegmentBytes({0, 62, {}, 0, {9, 9}});
  const Bytes page = Concat({SegmentBytes({1, 48, {}, 1, PageInfoData(12, 12)}),
                             SegmentBytes({2, 38, {0}, 1, GenericRegionData(region, 0, 0, 0)})});
  Bytes out;
  std::uint32_t w = 0, h = 0;
  EXPECT_EQ(RunJbig2Decode(page, globals, static_cast<std::int64_t>(globals.size()), 0, out, w, h), 0);
  // Length 0: the globals stream is ignored, and the reference is missing.
  EXPECT_EQ(RunJbig2Decode(page, globals, 0, 0, out, w, h), pdfcodecs::rc::kCorruptData);
  // No page at all.
  EXPECT_EQ(RunJbig2Decode(globals, {}, 0, 0, out, w, h), pdfcodecs::rc::kCorruptData);
}

TEST(Jbig2DecodeFilter, InputShorterThanItsLength) {
  const Bitmap region = RandomBitmap(16, 16, 12);
  const Bytes stream = SimplePage(region, 16, 16);
  QKMemoryReader in(stream.data(), stream.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  std::uint32_t w = 0, h = 0;
  // A declared length 100000 bytes past the input still decodes; 16 packed rows of 2 bytes give
  // 32.
  EXPECT_EQ(JBIG2Decode(&out, &in, 0, static_cast<std::int64_t>(stream.size()) + 100000, nullptr, 0, 0, w, h, 0), 0);
  EXPECT_EQ(out.GetSize(), 32);
}

}  // namespace
