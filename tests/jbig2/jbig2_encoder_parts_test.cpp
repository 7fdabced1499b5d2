// The encoders' parts where faults hide: header fields of every width,
// the organisations' byte order, symbol analysis, the streaming encoder's
// pieces, and the PDF filter functions' edges.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "encoder_test_pages.h"
#include "jbig2/byte_buffer.h"
#include "jbig2/segment.h"
#include "jbig2/segment_writer.h"
#include "jbig2/symbols_analyzer.h"
#include "jbig2_test_support.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/jbig2/jbig2_stream_encoder.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"

namespace {

using jbig2test::Bitmap;
using jbig2test::Blank;
using jbig2test::Bytes;
using jbig2test::Draw;
using testsupport::RecordingStream;
namespace rc = pdfcodecs::rc;

Bitmap TwoGlyphs() {
  Bitmap b = Blank(60, 20);
  Draw(b, 5, 3, {" ## ", "#  #", "####", "#  #"});
  Draw(b, 40, 9, {" ## ", "#  #", "####", "#  #"});
  return b;
}

// The segment headers of a sequential stream from offset `at`, each parsed
// by the decoder's own header reader.
struct ParsedSegment {
  std::uint32_t number;
  std::uint8_t type;
  std::vector<std::uint32_t> referred;
  std::uint32_t page;
  std::uint32_t length;
};
// Walks the headers from offset `at` and returns their fields in stream order. With `with_data`
// false it assumes headers sit back to back, as in a random-access file. It then keeps reading
// past the last real header, treating data bytes as headers until one fails, so callers of that
// form check only a leading run of entries.
std::vector<ParsedSegment> ParseSequential(const Bytes& stream, std::size_t at, bool with_data = true) {
  std::vector<ParsedSegment> out;
  while (at < stream.size()) {
    Jbig2Segment s;
    const std::size_t size = s.ParseHeader(stream.data() + at, stream.size() - at);
    // ParseHeader returns 0 when the remaining bytes do not hold a whole header. Stopping here
    // also keeps the loop from spinning, since `at` would not advance.
    if (size == 0) break;
    out.push_back({s.number, s.type, s.referred, s.page_association, s.data_length});
    // Skips the header and, in sequential form, the segment's data. The data length comes from the
    // header just parsed.
    at += size + (with_data ? s.data_length : 0);
  }
  return out;
}

// Header size is 4 (number) + 1 (flags) + referred-to count + referred numbers + page field + 4
// (data length). For segment 1 with no references on page 1 that is 4 + 1 + 1 + 0 + 1 + 4 = 11.
// Each referred number takes 1, 2 or 4 bytes, set by how large this segment's own number is.
TEST(SegmentHeaderWriter, ReferredToFieldsTakeTheWidthTheSegmentNumberAsks) {
  struct Case {
    std::uint32_t number;
    std::vector<std::uint32_t> referred;
    std::uint32_t page;
    std::size_t size;  // header bytes
  };
  // Traced sizes: 256 with two 1-byte refs is 4+1+1+2+1+4 = 13. 257 with two 2-byte refs is 15.
  // 65537 uses 4-byte refs and a 4-byte page for page 256, giving 4+1+1+8+4+4 = 22. Five or more
  // refs switch to a 4-byte count field plus (count + 8) / 8 retention bytes, so eight 1-byte refs
  // cost 4 + 2 + 8.
  const Case cases[] = {
      {1, {}, 1, 11},
      {256, {255, 3}, 1, 13},                    // 1-byte numbers up to 256
      {257, {256, 2}, 1, 15},                    // 2-byte numbers from 257
      {65536, {65535}, 255, 13},                 // still 2 bytes
      {65537, {65536, 70000 - 10}, 256, 22},     // 4 bytes, and a 4-byte page field
      {300, {1, 2, 3, 4, 299}, 1, 5 + 4 + 1 + 10 + 1 + 4},  // 5: long form, (5 + 8) / 8 retention bytes
      {9, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 5 + 4 + 2 + 8 + 1 + 4},
  };
  for (const Case& c : cases) {
    Jbig2ByteBuffer out;
    // Type 6 and data length 1234 are fixed for every case. The returned offset is where the
    // 4-byte data length sits; it is the header's last field, so it equals size − 4.
    const std::size_t length_at = AppendSegmentHeader(out, c.number, 6, c.referred, c.page, 1234);
    ASSERT_EQ(out.Size(), c.size) << "segment " << c.number;
    EXPECT_EQ(length_at, c.size - 4);
    Jbig2Segment parsed;
    ASSERT_EQ(parsed.ParseHeader(out.Data(), out.Size()), c.size) << "segment " << c.number;
    EXPECT_EQ(parsed.number, c.number);
    EXPECT_EQ(parsed.type, 6);
    EXPECT_EQ(parsed.referred, c.referred) << "segment " << c.number;
    EXPECT_EQ(parsed.page_association, c.page);
    EXPECT_EQ(parsed.data_length, 1234u);
  }
}

TEST(SegmentHeaderWriter, ManyPagesNumberSegmentsPast65536AndStillReferToTheirDictionary) {
  // Four segments a page (information, dictionary, text region, end of
  // page): the last pages' numbers need 4-byte referred-to fields.
  Bitmap glyph = Blank(4, 4);
  Draw(glyph, 0, 0, {"##", " #"});
  DJBig2Image image;
  jbig2test::ToImage(glyph, image);
  DJbig2Codec codec;
  codec.InitEncoder(DJbig2Codec::kPageModeSymbols << 4 | DJbig2Codec::kEndOfPageSegments);
  // 16390 pages at four segments each give 65560 segments. The last pages therefore number their
  // segments above 65536, and their text regions' referred-to fields need 4 bytes.
  const std::uint32_t pages = 16390;
  for (std::uint32_t i = 0; i < pages; ++i) ASSERT_EQ(codec.AddPage(&image), 0);
  RecordingStream out;
  ASSERT_EQ(codec.Encode(&out, DJbig2Codec::kSequential | DJbig2Codec::kFileHeader), 0);
  // 13 skips the file header: 8 identifier bytes, 1 flags byte and a 4-byte page count, as the
  // random-access test below reads at bytes 8..13.
  const std::vector<ParsedSegment> segments = ParseSequential(out.Written(), 13);
  ASSERT_EQ(segments.size(), 4u * pages);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ParsedSegment& s = segments[i];
    // Numbers run 1, 2, 3… without gaps, and each group of four belongs to one page: segment 5 is
    // the first of page 2.
    ASSERT_EQ(s.number, i + 1);
    ASSERT_EQ(s.page, i / 4 + 1);
    // Type 6 is the text region. Its dictionary comes just before it in each page's group, so its
    // single reference is its own number minus one.
    if (s.type == 6) {
      ASSERT_EQ(s.referred, std::vector<std::uint32_t>{s.number - 1}) << "segment " << s.number;
    }
  }
  EXPECT_GT(segments.back().number, 65536u);
}

TEST(DJbig2CodecEncode, EmbeddedFormIsPageInformationThenTheRegionWithNothingAround) {
  DJBig2Image image;
  jbig2test::ToImage(Blank(40, 30), image);
  DJbig2Codec codec;
  codec.InitEncoder(0);
  ASSERT_EQ(codec.AddPage(&image), 0);
  RecordingStream out;
  ASSERT_EQ(codec.Encode(&out, DJbig2Codec::kSequential), 0);
  const Bytes& bytes = out.Written();
  // One write per header and per data block.
  EXPECT_EQ(out.CountOf("Write"), 4);
  const std::vector<ParsedSegment> segments = ParseSequential(bytes, 0);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].type, kJbig2PageInformation);
  // Page information data is 19 bytes: width 4, height 4, two resolutions 4 + 4, flags 1, striping
  // 2.
  EXPECT_EQ(segments[0].length, 19u);
  EXPECT_EQ(segments[1].type, kJbig2ImmediateLosslessGenericRegion);
  EXPECT_EQ(segments[1].number, 2u);
  // Page information: 40 x 30, resolution 0, flags 1 (eventually lossless), no striping.
  const Bytes info(bytes.begin() + 11, bytes.begin() + 30);
  EXPECT_EQ(info, (Bytes{0, 0, 0, 40, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
  // An all-white page in mode 0 is the whole page at (0, 0); then flags 0
  // and the AT pixels (3,-1), (-3,-1), (2,-2), (-2,-2).
  const Bytes region(bytes.begin() + 41, bytes.begin() + 41 + 26);
  EXPECT_EQ(region, (Bytes{0, 0, 0, 40, 0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE,
                           0xFE, 0xFE}));
  // The stream ends with the arithmetic coder's 0xFF 0xAC marker, as the filter tests below also
  // require.
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes.back(), 0xAC);
}

TEST(DJbig2CodecEncode, RandomAccessFileHasAllHeadersBeforeAllData) {
  DJBig2Image image;
  jbig2test::ToImage(TwoGlyphs(), image);
  DJbig2Codec codec;
  codec.InitEncoder(DJbig2Codec::kPageModeSymbols << 4 | DJbig2Codec::kEndOfPageSegments);
  ASSERT_EQ(codec.AddPage(&image), 0);
  RecordingStream out;
  ASSERT_EQ(codec.Encode(&out, DJbig2Codec::kFileHeader | DJbig2Codec::kEndOfFile), 0);
  const Bytes& bytes = out.Written();
  // Header: identifier, flags 0 (random access), one page.
  EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 13), (Bytes{0, 0, 0, 0, 1}));
  const std::vector<ParsedSegment> headers = ParseSequential(bytes, 13, false);
  ASSERT_GE(headers.size(), 6u);
  // Expected order of the first five headers. Their data lengths are summed so the test can check
  // that the file ends exactly after the data.
  const std::uint8_t types[] = {kJbig2PageInformation, kJbig2SymbolDictionary, 6, kJbig2EndOfPage, kJbig2EndOfFile};
  std::size_t data = 0;
  for (std::size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(headers[i].type, types[i]) << "segment " << i + 1;
    data += headers[i].length;
  }
  // The text region refers only to segment 2, the symbol dictionary.
  EXPECT_EQ(headers[2].referred, std::vector<std::uint32_t>{2});
  // Whatever follows the five headers is their data, in order.
  std::size_t header_bytes = 0;
  // Re-measures the five headers alone, so header bytes plus data account for the whole file after
  // the 13-byte file header.
  for (std::size_t i = 0; i < 5; ++i) {
    Jbig2Segment s;
    header_bytes += s.ParseHeader(bytes.data() + 13 + header_bytes, bytes.size() - 13 - header_bytes);
  }
  EXPECT_EQ(13 + header_bytes + data, bytes.size());
  // The first data bytes are the page information's.
  EXPECT_EQ(bytes[13 + header_bytes + 3], 60);
}

TEST(DJbig2CodecEncode, RefusesWithoutEncodeModeOrWithAnUnknownPageMode) {
  DJBig2Image image;
  jbig2test::ToImage(TwoGlyphs(), image);
  RecordingStream out;
  // An encoder that was never initialised refuses both pages and encoding.
  DJbig2Codec idle;
  EXPECT_EQ(idle.AddPage(&image), -1);
  EXPECT_EQ(idle.Encode(&out, 0), -1);
  // A codec set up for decoding will not take pages to encode.
  DJbig2Codec decoder;
  decoder.InitDecoder(0, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(decoder.AddPage(&image), -1);
  DJbig2Codec codec;
  // Page mode sits in the high nibble. Mode 3 is accepted by AddPage but rejected by Encode, which
  // then writes nothing at all.
  codec.InitEncoder(3 << 4);
  EXPECT_EQ(codec.AddPage(nullptr), -1);
  ASSERT_EQ(codec.AddPage(&image), 0);
  EXPECT_EQ(codec.Encode(&out, DJbig2Codec::kSequential), -1);
  EXPECT_TRUE(out.Written().empty());
}

TEST(DJbig2CodecEncode, CopyFormReadsRowsAtTheGivenStride) {
  const Bitmap page = TwoGlyphs();
  // 60 pixels pack into 8 bytes. Filling the 3 spare bytes of each row with 0xAA makes any read of
  // padding as pixels show up as a different decoded page.
  const std::uint32_t stride = 11;  // wider than the 8 packed bytes
  Bytes rows(stride * page.height, 0xAA);
  for (std::uint32_t y = 0; y < page.height; ++y) std::memcpy(&rows[y * stride], &page.rows[y * 8], 8);
  DJbig2Codec codec;
  codec.InitEncoder(0);
  ASSERT_EQ(codec.AddPage(rows.data(), page.width, page.height, stride), 0);
  RecordingStream out;
  ASSERT_EQ(codec.Encode(&out, 0), 0);
  EXPECT_TRUE(jbig2test::DecodeStream(out.Written(), 100, DJbig2Codec::kEmbedded).page == page);
}

// Puts the symbols back at their instances: the page must come back.
Bitmap Reassemble(DJB2_SymbolsAnalyzer& a, std::uint32_t width, std::uint32_t height) {
  // An inverted analysis starts from an all-1 page and ANDs each symbol in, so a symbol's 0 bits
  // are the white pixels it places. Otherwise the page starts white and symbols are ORed in.
  DJBig2Image page;
  EXPECT_TRUE(page.Create(width, height));
  page.Clear(a.Inverted() ? 1 : 0);
  for (const Jbig2Instance& i : a.Instances()) {
    // Each instance holds an index into Symbols() and the position of that symbol's top-left
    // corner.
    const DJBig2Image& s = *a.Symbols()[i.symbol];
    ComposeBitmap(&page, &s, static_cast<std::int32_t>(i.x), static_cast<std::int32_t>(i.y), s.width, s.height, 0,
                  0, a.Inverted() ? kJbig2ComposeAnd : kJbig2ComposeOr);
  }
  return jbig2test::FromImage(page);
}

TEST(SymbolsAnalyzer, SymbolsAtTheirInstancesRebuildThePage) {
  Bitmap majority_black = Blank(30, 20, true);
  // Drawing black on the black page changes nothing. Its only white pixels are the three set
  // below, so analysis must invert it.
  Draw(majority_black, 2, 2, {"###", "# #", "###"});  // drawn black on black: no change
  jbig2test::SetPixel(majority_black, 10, 10, false);
  jbig2test::SetPixel(majority_black, 11, 11, false);
  jbig2test::SetPixel(majority_black, 29, 19, false);
  const Bitmap pages[] = {TwoGlyphs(), majority_black, jbig2test::RandomBitmap(200, 150, 3, 20),
                          jbig2test::RandomBitmap(64, 64, 5, 70)};
  for (const Bitmap& page : pages) {
    DJBig2Image image;
    jbig2test::ToImage(page, image);
    DJB2_SymbolsAnalyzer a;
    ASSERT_EQ(a.Analyze(image), 0);
    EXPECT_TRUE(Reassemble(a, page.width, page.height) == page) << page.width << " x " << page.height;
    // Sorted by height, then width, then pixel count; tops never go up.
    for (std::size_t i = 1; i < a.Symbols().size(); ++i) {
      const DJBig2Image &p = *a.Symbols()[i - 1], &s = *a.Symbols()[i];
      EXPECT_TRUE(p.height < s.height || (p.height == s.height && p.width <= s.width));
    }
    // Instances come out with non-decreasing y.
    for (std::size_t i = 1; i < a.Instances().size(); ++i) EXPECT_LE(a.Instances()[i - 1].y, a.Instances()[i].y);
  }
}

TEST(SymbolsAnalyzer, MergesOnlyIdenticalComponents) {
  struct Case {
    const char* name;
    Bitmap page;
    std::size_t symbols, instances;
    bool inverted;
  };
  // The L at x 1 and the one at x 11 are identical; the one at x 6 is its mirror with the same box
  // and pixel count. Merging only identical bitmaps gives 2 symbols and 3 instances.
  Bitmap same_size = Blank(30, 10);
  Draw(same_size, 1, 1, {"#  ", "#  ", "###"});
  Draw(same_size, 6, 1, {"  #", "  #", "###"});  // same box and pixel count
  Draw(same_size, 11, 1, {"#  ", "#  ", "###"});
  Bitmap diagonal = Blank(20, 20);
  // The pixels touch only at corners. Expecting one component means analysis joins 8-connected
  // neighbours.
  for (std::uint32_t i = 0; i < 20; ++i) jbig2test::SetPixel(diagonal, i, 19 - i);
  // Two isolated white pixels on black: the page is inverted and the two dots share one symbol.
  Bitmap black = Blank(12, 9, true);
  jbig2test::SetPixel(black, 3, 3, false);
  jbig2test::SetPixel(black, 8, 5, false);
  const Case cases[] = {
      {"two identical glyphs", TwoGlyphs(), 1, 2, false},
      {"same size, different bitmaps", same_size, 2, 3, false},
      {"an 8-connected diagonal", diagonal, 1, 1, false},
      {"white dots on black", black, 1, 2, true},
      {"all white", Blank(9, 9), 0, 0, false},
  };
  for (const Case& c : cases) {
    DJBig2Image image;
    jbig2test::ToImage(c.page, image);
    DJB2_SymbolsAnalyzer a;
    ASSERT_EQ(a.Analyze(image), 0) << c.name;
    EXPECT_EQ(a.Symbols().size(), c.symbols) << c.name;
    EXPECT_EQ(a.Instances().size(), c.instances) << c.name;
    EXPECT_EQ(a.Inverted(), c.inverted) << c.name;
  }
}

TEST(SymbolsAnalyzer, APageSizedComponentNeedsNoRecursion) {
  // One serpentine component through the whole page: a recursive fill
  // would go as deep as it has pixels.
  const std::uint32_t size = 1200;
  // Every even row is fully black. Each odd row has one pixel joining it to the next row,
  // alternately at the right end (y/2 even) and the left end. That is 600 × 1200 + 600 = 720,600
  // pixels in one component. Row 1199 holds the last connector, so the component's box is the full
  // 1200 × 1200.
  Bitmap snake = Blank(size, size);
  for (std::uint32_t y = 0; y < size; y += 2) {
    for (std::uint32_t x = 0; x < size; ++x) jbig2test::SetPixel(snake, x, y);
    if (y + 1 < size) jbig2test::SetPixel(snake, (y / 2) % 2 ? 0 : size - 1, y + 1);
  }
  DJBig2Image image;
  jbig2test::ToImage(snake, image);
  DJB2_SymbolsAnalyzer a;
  ASSERT_EQ(a.Analyze(image), 0);
  ASSERT_EQ(a.Symbols().size(), 1u);
  EXPECT_EQ(a.Symbols()[0]->width, size);
  EXPECT_EQ(a.Symbols()[0]->height, size);
}

TEST(SymbolsAnalyzer, TooManyDistinctSymbolsLeaveThePageToGenericCoding) {
  // 40,000 different glyphs: a 16-pixel bar with the glyph's number in
  // the pixels under it (each connected to the bar). Analysis gives up
  // rather than spend quadratic time, and symbol mode codes the page as
  // the generic mode does.
  const std::uint32_t columns = 200, rows = 200;
  // Each glyph occupies an 18 × 3 cell. The two spare columns and the empty third row keep
  // neighbouring glyphs apart, so every glyph is its own component.
  Bitmap page = Blank(columns * 18, rows * 3);
  for (std::uint32_t n = 0; n < columns * rows; ++n) {
    // bits = n + 1 runs 1..40,000. It fits in the 16 columns and is never 0, so all 40,000 glyphs
    // differ.
    const std::uint32_t x0 = n % columns * 18, y0 = n / columns * 3, bits = n + 1;
    for (std::uint32_t x = 0; x < 16; ++x) {
      jbig2test::SetPixel(page, x0 + x, y0);
      if ((bits >> x) & 1) jbig2test::SetPixel(page, x0 + x, y0 + 1);
    }
  }
  DJBig2Image image;
  jbig2test::ToImage(page, image);
  DJB2_SymbolsAnalyzer a;
  // A non-zero result means the analysis gave up.
  EXPECT_NE(a.Analyze(image), 0);
  Bytes coded[2];
  // Modes 0 (generic) and 2 (symbols) are stored at coded[0] and coded[1]. Equal bytes show symbol
  // mode fell back to generic coding.
  for (std::uint32_t mode : {0u, 2u}) {
    DJbig2Codec codec;
    codec.InitEncoder(mode << 4);
    ASSERT_EQ(codec.AddPage(&image), 0);
    RecordingStream out;
    ASSERT_EQ(codec.Encode(&out, DJbig2Codec::kSequential), 0);
    coded[mode / 2] = out.Written();
  }
  EXPECT_EQ(coded[0], coded[1]);
}

// The streaming encoder, fed and drained in pieces of the given sizes.
Bytes StreamEncode(const Bitmap& page, std::uint32_t mode, std::size_t in_piece, std::size_t out_piece,
                   bool drain_before_end_page = false, int* encode_result = nullptr) {
  // Rows come in with 0 as black (the surplus test pads with 0x00 as black). Every EXPECT inside
  // fails the calling test, so a piece size that breaks the protocol shows up even when the bytes
  // match.
  const Bytes rows = jbig2test::PdfRows(page);
  DJBIG2_Codec codec;
  EXPECT_EQ(codec.InitEncoder(1, -1), 0);
  EXPECT_EQ(codec.StartPage(page.width, page.height, mode, 0, 0, 0), 0);
  Bytes out;
  // Fetches output while any is pending. Each SetOutBuffer fills up to `out_piece` bytes, and only
  // `take` of them are kept. With 30 pending and pieces of 13, it keeps 13, 13, then 4.
  auto drain = [&] {
    Bytes piece(out_piece);
    while (std::uint32_t n = codec.GetAvailOut()) {
      const std::size_t take = std::min<std::size_t>(n, out_piece);
      EXPECT_EQ(codec.SetOutBuffer(piece.data(), static_cast<std::uint32_t>(out_piece)), 0);
      out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
    }
  };
  // Draining right after StartPage picks up anything already produced before rows arrive.
  drain();
  for (std::size_t at = 0; at < rows.size(); at += in_piece) {
    const auto n = static_cast<std::uint32_t>(std::min(in_piece, rows.size() - at));
    // SetInBuffer answers 1 while the page still needs rows and 0 once the last piece completes
    // it. With 7-byte pieces only the final call returns 0.
    EXPECT_EQ(codec.SetInBuffer(rows.data() + at, n), at + n < rows.size() ? 1 : 0);
  }
  const int r = codec.Encode();
  if (encode_result) *encode_result = r;
  // Draining both before and after EndPage must give the same bytes as one drain at the end.
  if (drain_before_end_page) drain();
  EXPECT_EQ(codec.EndPage(0), 0);
  EXPECT_EQ(codec.Finish(0), 0);
  drain();
  return out;
}

TEST(DJBIG2Codec, PiecesInAndOutMakeTheSameStreamAndItDecodes) {
  const Bitmap page = jbig2test::RandomBitmap(123, 77, 9, 25);
  for (std::uint32_t mode : {0u, 1u}) {
    const Bytes whole = StreamEncode(page, mode, 1 << 20, 1 << 20);
    EXPECT_EQ(StreamEncode(page, mode, 1, 1), whole);
    EXPECT_EQ(StreamEncode(page, mode, 7, 13, true), whole);  // drained before EndPage
    EXPECT_TRUE(jbig2test::DecodeStream(whole, 64, DJbig2Codec::kEmbedded).page == page) << "mode " << mode;
    // Page information, then the region whose length field holds its data.
    const std::vector<ParsedSegment> segments = ParseSequential(whole, 0);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].type, kJbig2ImmediateLosslessGenericRegion);
    // Page information header 11, its data 19, region header 11, region data. Nothing else
    // follows, so EndPage(0) and Finish(0) add no segments.
    EXPECT_EQ(11 + 19 + 11 + segments[1].length, whole.size());
  }
}

TEST(DJBIG2Codec, BoundingBoxModeCodesOnlyTheBox) {
  Bitmap page = Blank(64, 48);
  Draw(page, 20, 10, {"#   ", "  # ", "   #"});
  // The three drawn pixels span x 20..23 and y 10..12, so the bounding box is 4 × 3 at (20, 10).
  const Bytes out = StreamEncode(page, DJBIG2_Codec::kBoundingBox, 100, 100);
  // Region information after the page information: 4 x 3 at (20, 10).
  EXPECT_EQ(Bytes(out.begin() + 41, out.begin() + 57),
            (Bytes{0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0, 20, 0, 0, 0, 10}));
  EXPECT_TRUE(jbig2test::DecodeStream(out, 100, DJbig2Codec::kEmbedded).page == page);
}

TEST(DJBIG2Codec, SurplusInputIsIgnoredAndSymbolModeAnswersMinusOne) {
  const Bitmap page = TwoGlyphs();
  Bytes rows = jbig2test::PdfRows(page);
  const std::size_t exact = rows.size();
  // The extra bytes are all black. If any were coded into the page, the decoded page would not
  // match.
  rows.resize(exact + 100, 0x00);  // 100 black bytes too many
  DJBIG2_Codec codec;
  ASSERT_EQ(codec.StartPage(page.width, page.height, 0, 0, 0, 0), 0);
  EXPECT_EQ(codec.SetInBuffer(rows.data(), static_cast<std::uint32_t>(rows.size())), 0);
  EXPECT_EQ(codec.SetInBuffer(rows.data(), 10), 0);  // the page is complete: taken as nothing
  ASSERT_EQ(codec.Encode(), 0);
  codec.EndPage(0);
  // All pending output is fetched in one buffer sized by GetAvailOut.
  Bytes out(codec.GetAvailOut());
  codec.SetOutBuffer(out.data(), static_cast<std::uint32_t>(out.size()));
  EXPECT_TRUE(jbig2test::DecodeStream(out, 100, DJbig2Codec::kEmbedded).page == page);

  int result = 0;
  // TwoGlyphs has symbols, so the streaming encoder's Encode answers −1 in symbol mode.
  StreamEncode(page, DJBIG2_Codec::kSymbols, 50, 50, false, &result);
  EXPECT_EQ(result, -1);
  // A page without symbols codes as a generic region even in symbol mode.
  const Bytes blank = StreamEncode(Blank(20, 5), DJBIG2_Codec::kSymbols, 50, 50, false, &result);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(jbig2test::DecodeStream(blank, 100, DJbig2Codec::kEmbedded).page == Blank(20, 5));
  EXPECT_EQ(DJBIG2_Codec().AddInfo(nullptr, nullptr), -1);
}

TEST(DJBIG2Codec, EndOfPageAndEndOfFileSegmentsFollowTheRegion) {
  const Bitmap page = TwoGlyphs();
  const Bytes rows = jbig2test::PdfRows(page);
  DJBIG2_Codec codec;
  // 300 and 300 are passed as the resolutions. Only segment types, pages and numbers are checked
  // below.
  ASSERT_EQ(codec.StartPage(page.width, page.height, 0, 300, 300, 0), 0);
  codec.SetInBuffer(rows.data(), static_cast<std::uint32_t>(rows.size()));
  ASSERT_EQ(codec.Encode(), 0);
  // EndPage(1) and Finish(1) append an end-of-page and an end-of-file segment: four segments in
  // all.
  codec.EndPage(1);
  codec.Finish(1);
  Bytes out(codec.GetAvailOut());
  codec.SetOutBuffer(out.data(), static_cast<std::uint32_t>(out.size()));
  const std::vector<ParsedSegment> segments = ParseSequential(out, 0);
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_EQ(segments[2].type, kJbig2EndOfPage);
  EXPECT_EQ(segments[2].page, 1u);
  EXPECT_EQ(segments[3].type, kJbig2EndOfFile);
  // The end-of-file segment belongs to no page (association 0) and takes the next number, 4.
  EXPECT_EQ(segments[3].page, 0u);
  EXPECT_EQ(segments[3].number, 4u);
  EXPECT_EQ(codec.StartPage(0, 10, 0, 0, 0, 0), -1);  // no bitmap for an empty page
}

// The filter functions: rows in (0 = black), an embedded stream out, and
// JBIG2Decode must give the rows back.
struct FilterRun {
  // `result` is the filter's return code; `stream` is whatever reached the output stream, even on
  // failure.
  QKRESULT result;
  Bytes stream;
};
// `drop_bytes` cuts the row data short to simulate truncated input. `streaming` picks JBIG2Encode2
// over JBIG2Encode with otherwise equal arguments.
FilterRun RunEncodeFilter(bool streaming, const Bitmap& page, std::uint32_t mode, std::size_t drop_bytes = 0) {
  Bytes rows = jbig2test::PdfRows(page);
  rows.resize(rows.size() - drop_bytes);
  RecordingStream in(rows), out;
  const QKRESULT r = streaming ? JBIG2Encode2(&out, &in, page.width, page.height, 0, mode)
                               : JBIG2Encode(&out, &in, page.width, page.height, 0, mode);
  return {r, out.Written()};
}

Bytes DecodeFilter(const Bytes& stream, std::uint32_t& width, std::uint32_t& height) {
  RecordingStream in(stream), out;
  // The page size is not passed in: JBIG2Decode fills width and height from the stream's page
  // information.
  EXPECT_EQ(JBIG2Decode(&out, &in, 0, static_cast<std::int64_t>(stream.size()), nullptr, 0, 0, width, height, 0), 0);
  return out.Written();
}

TEST(Jbig2EncodeFilters, RoundTripThroughJbig2Decode) {
  const Bitmap pages[] = {TwoGlyphs(), jbig2test::RandomBitmap(10, 40, 2), Blank(17, 3)};
  for (const Bitmap& page : pages) {
    for (bool streaming : {false, true}) {
      for (std::uint32_t mode : {0u, 1u}) {
        const FilterRun run = RunEncodeFilter(streaming, page, mode);
        ASSERT_EQ(run.result, 0) << "streaming " << streaming << " mode " << mode;
        std::uint32_t width = 0, height = 0;
        // Decoding must give back the exact row bytes fed in, in the same 0-is-black convention.
        EXPECT_EQ(DecodeFilter(run.stream, width, height), jbig2test::PdfRows(page));
        EXPECT_EQ(width, page.width);
        EXPECT_EQ(height, page.height);
        // No end-of-page or end-of-file segment: the coder's marker ends it.
        EXPECT_EQ(Bytes(run.stream.end() - 2, run.stream.end()), (Bytes{0xFF, 0xAC}));
      }
    }
  }
}

TEST(Jbig2EncodeFilters, ShortInputWritesNothingAndFails) {
  const Bitmap page = TwoGlyphs();
  for (bool streaming : {false, true}) {
    // Inputs short by 1 byte, by 8 bytes, and by as many bytes as the packed page holds.
    for (std::size_t drop : {std::size_t{1}, std::size_t{8}, page.rows.size()}) {
      const FilterRun run = RunEncodeFilter(streaming, page, 0, drop);
      EXPECT_EQ(run.result, rc::kEndOfData) << "streaming " << streaming << ", " << drop << " bytes short";
      // Neither filter writes anything, not even headers, when input runs out.
      EXPECT_TRUE(run.stream.empty());
    }
  }
}

TEST(Jbig2EncodeFilters, ModesTheEncodersDoNotWrite) {
  const Bitmap page = TwoGlyphs();
  // The whole-page filter answers −1 for each of these mode values.
  for (std::uint32_t mode : {3u, 16u, 0xFFFFFFFFu}) EXPECT_EQ(RunEncodeFilter(false, page, mode).result, -1);
  // Symbol coding is not finished by the streaming encoder.
  const FilterRun symbols = RunEncodeFilter(true, page, 2);
  // The streaming filter reports symbol mode as corrupt data and writes nothing.
  EXPECT_EQ(symbols.result, rc::kRuntimeCorruptData);
  EXPECT_TRUE(symbols.stream.empty());
  // A 0 × 0 page gets −1 from the whole-page filter but kRuntimeCorruptData from the streaming
  // one.
  EXPECT_EQ(RunEncodeFilter(false, Blank(0, 0), 0).result, -1);
  EXPECT_EQ(RunEncodeFilter(true, Blank(0, 0), 0).result, rc::kRuntimeCorruptData);
}

TEST(Jbig2EncodeFilters, StreamFailuresAreReturned) {
  const Bytes rows = jbig2test::PdfRows(TwoGlyphs());
  for (bool streaming : {false, true}) {
    // Each input call, made to fail, surfaces its own code unchanged from both filters. 60 × 20 is
    // TwoGlyphs' size.
    for (const char* op : {"GetSize", "Seek", "Read"}) {
      RecordingStream in(rows), out;
      in.FailCall(op, 1, rc::kCorruptData);
      const QKRESULT r = streaming ? JBIG2Encode2(&out, &in, 60, 20, 0, 0) : JBIG2Encode(&out, &in, 60, 20, 0, 0);
      EXPECT_EQ(r, rc::kCorruptData) << op;
    }
    RecordingStream in(rows), out;
    // A failing Write on the output likewise returns its code, here kOutOfMemory.
    out.FailCall("Write", 1, rc::kOutOfMemory);
    const QKRESULT r = streaming ? JBIG2Encode2(&out, &in, 60, 20, 0, 0) : JBIG2Encode(&out, &in, 60, 20, 0, 0);
    EXPECT_EQ(r, rc::kOutOfMemory);
  }
}

}  // namespace
