// Symbol dictionaries, text regions and code tables on small streams built
// here bit by bit (Huffman-coded, so the expected symbols are known), and
// the hostile declarations each must refuse quickly.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "jbig2/context.h"
#include "jbig2/region_segment.h"
#include "jbig2/symbol_dictionary.h"
#include "jbig2/tables_segment.h"
#include "jbig2_test_support.h"
#include "test_data.h"

namespace {

using namespace jbig2test;

// Most significant bit first.
class BitWriter {
 public:
  BitWriter& Put(std::uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
    return *this;
  }
  BitWriter& Code(const char* bits) {
    for (const char* b = bits; *b; ++b) Put(*b == '1', 1);
    return *this;
  }
  BitWriter& Align() {
    used_ = (used_ + 7) & ~7u;
    return *this;
  }
  BitWriter& Raw(const Bytes& raw) {
    Align();
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    used_ += static_cast<unsigned>(raw.size()) * 8;
    return *this;
  }
  const Bytes& Data() const { return bytes_; }

 private:
  Bytes bytes_;
  unsigned used_ = 0;
};

// The standard tables' codes for the small values used here.
void HeightB4(BitWriter& w, std::uint32_t v) {  // 1..3
  w.Code(v == 1 ? "0" : v == 2 ? "10" : "110");
}
void WidthB2(BitWriter& w, std::uint32_t v) {  // 0..2
  w.Code(v == 0 ? "0" : v == 1 ? "10" : "110");
}
void OobB2(BitWriter& w) { w.Code("111111"); }
void ValueB1(BitWriter& w, std::uint32_t v) {  // 0..271
  if (v < 16)
    w.Code("0").Put(v, 4);
  else
    w.Code("10").Put(v - 16, 8);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Dictionary header: flags, counts; Huffman dictionaries have no AT bytes.
Bytes DictionaryHeader(std::uint16_t flags, std::uint32_t exported, std::uint32_t created) {
  Bytes d{static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags)};
  AppendBE32(d, exported);
  AppendBE32(d, created);
  return d;
}

// A Huffman dictionary of one height class (all symbols as tall as the
// first), coded as an uncompressed collective bitmap, exporting by `runs`.
// With empty_class_first an empty height class of height 1 comes first.
Bytes HuffmanDictionary(const std::vector<Bitmap>& symbols, const std::vector<std::uint32_t>& runs,
                        bool empty_class_first = false) {
  BitWriter w;
  const std::uint32_t height = symbols.front().height;
  std::uint32_t total_width = 0, previous = 0;
  if (empty_class_first) {
    HeightB4(w, 1);
    OobB2(w);
    ValueB1(w, 0);
    w.Align();
    HeightB4(w, height - 1);
  } else {
    HeightB4(w, height);
  }
  for (const Bitmap& s : symbols) {
    WidthB2(w, s.width - previous);
    previous = s.width;
    total_width += s.width;
  }
  OobB2(w);
  ValueB1(w, 0);  // BMSIZE 0: uncompressed
  Bytes collective((total_width + 7) / 8 * height, 0);
  std::uint32_t x0 = 0;
  for (const Bitmap& s : symbols) {
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < s.width; ++x)
        if ((s.rows[y * ((s.width + 7) / 8) + x / 8] >> (7 - x % 8)) & 1)
          collective[y * ((total_width + 7) / 8) + (x0 + x) / 8] |= static_cast<std::uint8_t>(0x80 >> ((x0 + x) % 8));
    x0 += s.width;
  }
  w.Raw(collective);
  for (std::uint32_t run : runs) ValueB1(w, run);
  return Concat({DictionaryHeader(0x0001, 0, static_cast<std::uint32_t>(symbols.size())), w.Data()});
}

Bitmap Symbol(std::uint32_t width, std::uint32_t height, std::initializer_list<std::uint8_t> rows) {
  return {width, height, Bytes(rows)};
}

// Region information of an intermediate region at (0, 0), operator OR.
Bytes RegionInfo(std::uint32_t width, std::uint32_t height) {
  Bytes d;
  AppendBE32(d, width);
  AppendBE32(d, height);
  AppendBE32(d, 0);
  AppendBE32(d, 0);
  d.push_back(0);
  return d;
}

// A Huffman text region, top-left corner, one strip at T = 0: instances
// of (S advance, symbol ID), the first advance from S = 0.
Bytes HuffmanTextRegion(std::uint32_t width, std::uint32_t height, std::uint32_t symbol_count,
                        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& instances) {
  Bytes d = RegionInfo(width, height);
  d.insert(d.end(), {0x00, 0x11, 0x00, 0x00});  // SBHUFF, TOPLEFT; B.6, B.8, B.11
  AppendBE32(d, static_cast<std::uint32_t>(instances.size()));
  unsigned length = 0;
  while ((1u << length) < symbol_count) ++length;
  BitWriter w;
  // Run codes: only `length` has a code ("0"); every symbol takes it.
  for (std::uint32_t i = 0; i < 35; ++i) w.Put(i == length ? 1 : 0, 4);
  for (std::uint32_t i = 0; i < symbol_count; ++i) w.Code("0");
  w.Align();
  w.Code("0").Code("0");  // DT 1, DT 1: the strip at T = 0
  for (std::size_t i = 0; i < instances.size(); ++i) {
    if (i == 0)
      w.Code("00").Put(instances[i].first, 7);  // B.6: 0..127
    else
      w.Code("00").Put(instances[i].first, 1);  // B.8: 0..1
    w.Put(instances[i].second, length);
  }
  w.Code("01");  // B.8 out-of-band: end of strip
  d.insert(d.end(), w.Data().begin(), w.Data().end());
  return d;
}

// A context holding the segments, nothing decoded yet.
struct Stream {
  explicit Stream(const std::vector<Segment>& segments) {
    Bytes bytes;
    for (const Segment& s : segments) {
      const Bytes b = SegmentBytes(s);
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    context.Pump(bytes.data(), bytes.size());
  }
  // As a page decodes its segments: once each, the result kept.
  int Decode(std::uint32_t number) { return context.Lookup(number)->DecodeOnce(nullptr); }
  const Jbig2SymbolArray& Exported(std::uint32_t number) {
    return static_cast<Jbig2SymbolDictionarySegment*>(context.Lookup(number))->Exported();
  }
  Bitmap Region(std::uint32_t number) {
    const auto* region = static_cast<Jbig2RegionSegment*>(context.Lookup(number));
    return region->bitmap ? FromImage(*region->bitmap) : Bitmap{};
  }
  Jbig2Context context{kJbig2OptionEmbedded};
};

const Bitmap kTop = Symbol(1, 2, {0x80, 0x00});
const Bitmap kBottom = Symbol(1, 2, {0x00, 0x80});
const Bitmap kBoth = Symbol(1, 2, {0x80, 0x80});

TEST(Jbig2SymbolText, TwoDictionariesAreNumberedInReferredOrder) {
  const Bytes first = HuffmanDictionary({kTop, kBottom}, {0, 2});
  const Bytes second = HuffmanDictionary({kBoth}, {0, 1});
  struct Case {
    std::vector<std::uint32_t> referred;
    Bitmap expected;  // symbol 2
  };
  for (const Case& c : {Case{{0, 1}, kBoth}, Case{{1, 0}, kBottom}}) {
    Stream s({{0, 0, {}, 1, first}, {1, 0, {}, 1, second}, {2, 4, c.referred, 1, HuffmanTextRegion(1, 2, 3, {{0, 2}})}});
    ASSERT_EQ(s.Decode(2), 0);
    EXPECT_EQ(s.Region(2), c.expected);
  }
}

TEST(Jbig2SymbolText, InstancesAdvanceBySymbolWidth) {
  const Bytes dictionary = HuffmanDictionary({kTop, kBottom}, {0, 2});
  // kTop at S = 1; each next S is the last one + width - 1 (0 here) + the
  // coded advance: kBottom at 1 too, kTop at 2.
  Stream s({{0, 0, {}, 1, dictionary}, {1, 4, {0}, 1, HuffmanTextRegion(5, 2, 2, {{1, 0}, {0, 1}, {1, 0}})}});
  ASSERT_EQ(s.Decode(1), 0);
  EXPECT_EQ(s.Region(1), Symbol(5, 2, {0x60, 0x40}));
}

TEST(Jbig2SymbolText, ExportRunsAlternateStartingWithNotExported) {
  std::vector<Bitmap> six;
  for (std::uint32_t w = 1; w <= 6; ++w) six.push_back({w, 1, Bytes((w + 7) / 8, 0)});
  struct Case {
    std::vector<std::uint32_t> runs;
    std::vector<std::uint32_t> widths;  // of the exported symbols
  };
  for (const Case& c : {Case{{2, 3, 1}, {3, 4, 5}},  // symbols 2, 3, 4
                        Case{{2, 10}, {3, 4, 5, 6}},  // a run past the end is cut
                        Case{{0, 6}, {1, 2, 3, 4, 5, 6}}}) {
    Stream s({{0, 0, {}, 1, HuffmanDictionary(six, c.runs)}});
    ASSERT_EQ(s.Decode(0), 0);
    const Jbig2SymbolArray& exported = s.Exported(0);
    std::vector<std::uint32_t> widths;
    for (std::uint32_t i = 0; i < exported.Size(); ++i) widths.push_back(exported[i]->width);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(Jbig2SymbolText, EmptyHeightClassIsSkipped) {
  Stream s({{0, 0, {}, 1, HuffmanDictionary({kTop, kBoth}, {0, 2}, true)}});
  ASSERT_EQ(s.Decode(0), 0);
  const Jbig2SymbolArray& exported = s.Exported(0);
  ASSERT_EQ(exported.Size(), 2u);
  EXPECT_EQ(FromImage(*exported[0]), kTop);
  EXPECT_EQ(FromImage(*exported[1]), kBoth);
}

// A Huffman dictionary with refinement/aggregation (template 1): two new
// symbols, each one refined instance of symbol `ids[i]` (of the one input
// symbol, then the new ones).
Bytes RefinedDictionary(std::uint32_t first_id, std::uint32_t second_id) {
  BitWriter w;
  HeightB4(w, 2);
  for (std::uint32_t id : {first_id, second_id}) {
    WidthB2(w, id == first_id ? 1 : 0);
    ValueB1(w, 1);                            // one instance
    w.Put(id, 2);                             // 3 symbols in all: 2-bit IDs
    w.Code("0").Code("0");                    // RDX, RDY 0 (B.15)
    ValueB1(w, 2);                            // BMSIZE
    w.Raw({0x00, 0x00});
  }
  OobB2(w);
  ValueB1(w, 1);
  ValueB1(w, 2);
  return Concat({DictionaryHeader(0x1003, 2, 2), w.Data()});
}

TEST(Jbig2SymbolText, AggregationMayReferToEarlierSymbolsOfItsDictionary) {
  const Bytes input = HuffmanDictionary({kBoth}, {0, 1});
  struct Case {
    std::uint32_t first_id, second_id;
    int result;
  };
  for (const Case& c : {Case{0, 1, 0},    // the input, then the first new symbol
                        Case{0, 2, -1},   // the symbol being decoded
                        Case{0, 3, -1},   // beyond every symbol
                        Case{1, 0, -1}}) {  // a new symbol not decoded yet
    Stream s({{0, 0, {}, 1, input}, {1, 0, {0}, 1, RefinedDictionary(c.first_id, c.second_id)}});
    EXPECT_EQ(s.Decode(1), c.result) << c.first_id << " " << c.second_id;
    if (c.result == 0) {
      EXPECT_EQ(s.Exported(1).Size(), 2u);
    }
  }
}

TEST(Jbig2SymbolText, TablesSegmentBuildsTheTableItDescribes) {
  // B.1 as a user table: PREFLEN 2 bits, RANGELEN 5 bits, 0 to 65808;
  // lines (1, 4), (2, 8), (3, 16); no lower range line, upper with 3.
  BitWriter lines;
  lines.Put(1, 2).Put(4, 5).Put(2, 2).Put(8, 5).Put(3, 2).Put(16, 5).Put(0, 2).Put(3, 2);
  Bytes table{0x42};
  AppendBE32(table, 0);
  AppendBE32(table, 65808);
  table.insert(table.end(), lines.Data().begin(), lines.Data().end());
  Stream s({{0, 53, {}, 1, table}});
  ASSERT_EQ(s.Decode(0), 0);
  const Jbig2HuffmanTable* user = static_cast<Jbig2TablesSegment*>(s.context.Lookup(0))->Table();
  const Jbig2HuffmanTable* standard = s.context.StandardTable(0);
  ASSERT_TRUE(user && standard);
  BitWriter values;
  for (std::uint32_t v : {0u, 5u, 15u, 16u, 200u, 271u}) ValueB1(values, v);
  values.Code("110").Put(1000, 16);                // 272 + 1000
  values.Code("111").Put(0x7001, 16).Put(0x2345, 16);  // upper range: 65808 + 32 bits
  for (const Jbig2HuffmanTable* t : {user, standard}) {
    Jbig2HuffmanReader reader(values.Data().data(), values.Data().size());
    std::vector<std::int32_t> got;
    std::int32_t v = 0;
    Jbig2IntResult r;
    while ((r = reader.Decode(*t, v)) == Jbig2IntResult::kValue && got.size() < 12) got.push_back(v);
    // The last 5 padding bits read as one more 0; then the data are used up.
    EXPECT_EQ(got, (std::vector<std::int32_t>{0, 5, 15, 16, 200, 271, 1272, 65808 + 0x70012345, 0}));
    EXPECT_EQ(r, Jbig2IntResult::kInvalid);
  }
}

// The data of segment `number` of a shared file.
Bytes SegmentData(const char* file, std::uint32_t number) {
  const Bytes bytes = testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / file);
  Jbig2Context context(0);
  context.Pump(bytes.data(), bytes.size());
  const Jbig2Segment* segment = context.Lookup(number);
  return segment ? Bytes(segment->data.Data(), segment->data.Data() + segment->UsableLength()) : Bytes{};
}

TEST(Jbig2SymbolText, ContextUseCopiesTheLastReferredDictionary) {
  REQUIRE_SHARED_TESTDATA();
  // Two arithmetic dictionaries of other encoders, made to keep their
  // contexts, and a third that takes them over and decodes no symbol.
  Bytes first = SegmentData("bitmap-symbol.jbig2", 1), second = SegmentData("bitmap-composite-and-xnor-text.jbig2", 1);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  first[0] |= 0x02;
  second[0] |= 0x02;
  Bytes taker = DictionaryHeader(0x0300, 0, 0);
  taker.insert(taker.begin() + 2, {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE});
  taker.insert(taker.end(), {0x00, 0x00});
  for (const std::vector<std::uint32_t>& referred : {std::vector<std::uint32_t>{0, 1}, {1, 0}}) {
    Stream s({{0, 0, {}, 1, first}, {1, 0, {}, 1, second}, {2, 0, referred, 1, taker}});
    ASSERT_EQ(s.Decode(2), 0);
    std::size_t size = 0, last_size = 0;
    const auto dictionary = [&](std::uint32_t n) {
      return static_cast<Jbig2SymbolDictionarySegment*>(s.context.Lookup(n));
    };
    const std::uint8_t* taken = dictionary(2)->GenericContexts(size);
    const std::uint8_t* last = dictionary(referred.back())->GenericContexts(last_size);
    const std::uint8_t* other = dictionary(referred.front())->GenericContexts(last_size);
    ASSERT_TRUE(taken && last && other);
    ASSERT_EQ(size, last_size);
    EXPECT_TRUE(std::equal(taken, taken + size, last));
    EXPECT_FALSE(std::equal(taken, taken + size, other));
  }
}

// Declarations far beyond what the data hold end with -1 at once.
TEST(Jbig2SymbolText, HostileCountsAndTablesFail) {
  const Bytes one_byte{0x5A};
  std::vector<std::vector<Segment>> streams;
  // 2^32 - 1 new symbols, Huffman and arithmetic; 2^20 over one byte.
  streams.push_back({{0, 0, {}, 1, Concat({DictionaryHeader(0x0001, 1, 0xFFFFFFFF), one_byte})}});
  for (std::uint32_t count : {0xFFFFFFFFu, 1u << 20})
    streams.push_back({{0, 0, {}, 1, Concat({DictionaryHeader(0x0400, 1, count), {3, 0xFF}, one_byte})}});
  // 2^32 - 1 instances over one byte, arithmetic and Huffman.
  const Bytes dictionary = HuffmanDictionary({kTop, kBottom}, {0, 2});
  for (std::uint8_t huffman : {0, 1}) {
    Bytes text = RegionInfo(64, 64);
    text.insert(text.end(), {0x00, static_cast<std::uint8_t>(0x10 | huffman)});
    if (huffman) text.insert(text.end(), {0x00, 0x00});
    AppendBE32(text, 0xFFFFFFFF);
    text.push_back(0x00);
    streams.push_back({{0, 0, {}, 1, dictionary}, {1, 4, {0}, 1, text}});
  }
  // Tables: HTLOW and HTHIGH 2^32 apart with 1-value lines; a 33-bit range.
  Bytes far{0x00};  // one-bit PREFLEN and RANGELEN
  AppendBE32(far, 0x80000001);
  AppendBE32(far, 0x7FFFFFFF);
  far.insert(far.end(), 400, 0x80);
  streams.push_back({{0, 53, {}, 1, far}});
  Bytes wide{0x70};  // PREFLEN 1 bit, RANGELEN 8 bits
  AppendBE32(wide, 0);
  AppendBE32(wide, 10);
  wide.insert(wide.end(), {0xA0, 0x80, 0x00, 0x00});  // PREFLEN 1, RANGELEN 33
  streams.push_back({{0, 53, {}, 1, wide}});
  // One dictionary of 1024 symbols referred to 4097 times: over four
  // million input symbols from a few kilobytes of headers.
  const Bytes many = HuffmanDictionary(std::vector<Bitmap>(1024, kTop), {0, 1024});
  streams.push_back({{0, 0, {}, 1, many}, {1, 4, std::vector<std::uint32_t>(4097, 0), 1, HuffmanTextRegion(8, 8, 2, {})}});
  for (std::size_t i = 0; i < streams.size(); ++i) {
    Stream s(streams[i]);
    EXPECT_EQ(s.Decode(streams[i].back().number), -1) << "stream " << i;
  }
}

TEST(Jbig2SymbolText, AFailedDictionaryFailsItsReferrers) {
  // Dictionary 0 fails; a text region using it with dictionary 1 would
  // otherwise number dictionary 1's symbols from 0 and draw the wrong ones.
  const Bytes broken = Concat({DictionaryHeader(0x0001, 1, 0xFFFFFFFF), {0x5A}});
  Stream s({{0, 0, {}, 1, broken},
            {1, 0, {}, 1, HuffmanDictionary({kTop, kBottom}, {0, 2})},
            {2, 4, {0, 1}, 1, HuffmanTextRegion(1, 2, 2, {{0, 1}})}});
  EXPECT_EQ(s.Decode(0), -1);
  EXPECT_EQ(s.Decode(1), 0);
  EXPECT_EQ(s.Decode(2), -1);
}

}  // namespace
