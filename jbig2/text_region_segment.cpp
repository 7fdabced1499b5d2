/*
 * Decodes a text region segment. Decode reads the region info, decodes the referred segments and
 * runs DecodeRegion, then settles the bitmap and maps any failure to -1. DecodeRegion parses the
 * flags, the Huffman selectors, the refinement AT pixels and the instance count, and collects the
 * referred dictionaries' symbols. It then sets up either the Huffman reader with its symbol ID
 * table or the arithmetic coder, and fills a region with the default pixel. Finally it runs
 * DecodeTextRegion on that region and composes the result onto the page.
 */
#include "jbig2/text_region_segment.h"

#include <cstring>
#include <memory>

#include "jbig2/context.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/refinement.h"
#include "jbig2/symbol_array.h"
#include "jbig2/tables_segment.h"
#include "jbig2/text_region.h"

namespace {

// Each constant is the standard table's number minus one, so kB6 selects table B.6.
constexpr int kB1 = 0, kB6 = 5, kB7 = 6, kB8 = 7, kB9 = 8, kB10 = 9, kB11 = 10, kB12 = 11, kB13 = 12, kB14 = 13,
              kB15 = 14;
constexpr int kR = kJbig2ReservedTable, kU = kJbig2UserTable;

// The symbol ID code table of a Huffman text region (T.88 7.4.3.1.7):
// 35 run-code lengths, then one code length per symbol in that code.
// Null on failure.
Jbig2HuffmanTable* ReadSymbolIdTable(Jbig2HuffmanReader& reader, std::uint32_t symbol_count) {
  // Each run code's length is a 4-bit field; the codes themselves are the values 0 to 34.
  Jbig2HuffmanLine run_lines[35];
  for (std::int32_t i = 0; i < 35; ++i)
    run_lines[i] = {static_cast<std::uint8_t>(reader.ReadBits(4)), 0, i};
  Jbig2HuffmanTable run_codes;
  if (reader.Overrun() || !run_codes.Build(run_lines, 35, false, false)) return nullptr;
  // free_lines releases the lines on every return below.
  auto* lines = static_cast<Jbig2HuffmanLine*>(MKallocI(sizeof(Jbig2HuffmanLine) * symbol_count, 0xFF));
  if (!lines) return nullptr;
  struct Free {
    Jbig2HuffmanLine* p;
    ~Free() { MKfree(p); }
  } free_lines{lines};
  std::uint32_t i = 0;
  while (i < symbol_count) {
    std::int32_t code = 0;
    if (reader.Decode(run_codes, code) != Jbig2IntResult::kValue) return nullptr;
    std::uint32_t repeat = 1;
    std::uint8_t length = 0;
    // Codes 0 to 31 are lengths. Code 32 repeats the previous length 3 to 6 times. Code 33 gives 3
    // to 10 zero lengths, and code 34 gives 11 to 138. For example, code 34 with 7 bits of 5 gives
    // 16 zeros.
    if (code < 32) {
      length = static_cast<std::uint8_t>(code);
    } else if (code == 32) {
      if (i == 0) return nullptr;  // nothing to repeat
      length = lines[i - 1].preflen;
      repeat = 3 + reader.ReadBits(2);
    } else {
      repeat = code == 33 ? 3 + reader.ReadBits(3) : 11 + reader.ReadBits(7);
    }
    // A run longer than the symbols left is rejected; the subtraction cannot underflow because i <
    // symbol_count.
    if (repeat > symbol_count - i) return nullptr;
    for (; repeat; --repeat, ++i) lines[i] = {length, 0, static_cast<std::int32_t>(i)};
  }
  // The instance data starts at the byte after the symbol ID table.
  reader.AlignToByte();
  if (reader.Overrun()) return nullptr;
  std::unique_ptr<Jbig2HuffmanTable> table(Jbig2New<Jbig2HuffmanTable>());
  if (!table || !table->Build(lines, symbol_count, false, false)) return nullptr;
  return table.release();
}

}  // namespace

int Jbig2TextRegionSegment::Decode(Jbig2Page* page) {
  if (decoded) return 0;
  ReadRegionInfo();
  int result = DecodeReferred(page);
  if (result >= 0) result = DecodeRegion(page);
  result = SettleBitmap(result);
  FinishDecode();
  return result < 0 ? -1 : 0;
}

int Jbig2TextRegionSegment::DecodeRegion(Jbig2Page* page) {
  const std::uint8_t* d = data.Data();
  const std::size_t n = UsableLength();
  std::size_t pos = kJbig2RegionInfoSize;
  if (pos + 2 > n) return -1;
  const std::uint16_t flags = ReadBE16(d, n, pos);
  pos += 2;
  Jbig2TextParams p;
  p.huffman = flags & 1;
  p.refine = (flags >> 1) & 1;
  // Strip counts are 1, 2, 4 or 8.
  p.log_strips = (flags >> 2) & 3;
  p.ref_corner = (flags >> 4) & 3;
  p.transposed = (flags >> 6) & 1;
  p.combination_operator = (flags >> 7) & 3;
  const int default_pixel = (flags >> 9) & 1;
  // SBDSOFFSET: 5 bits, two's complement.
  p.ds_offset = static_cast<std::int32_t>((flags >> 10) & 0x1F);
  // For example, field 31 gives -1 and field 16 gives -16.
  if (p.ds_offset >= 16) p.ds_offset -= 32;
  p.r_template = (flags >> 15) & 1;
  std::uint16_t huffman_flags = 0;
  if (p.huffman) {
    if (pos + 2 > n) return -1;
    huffman_flags = ReadBE16(d, n, pos);
    pos += 2;
  }
  // AT pixels are present only for refinement template 0.
  if (p.refine && p.r_template == 0) {
    if (pos + 4 > n) return -1;
    for (int i = 0; i < 4; ++i) p.r_at[i] = static_cast<std::int8_t>(d[pos + i]);
    pos += 4;
  }
  if (pos + 4 > n) return -1;
  p.instances = ReadBE32(d, n, pos);
  pos += 4;

  Jbig2SymbolArray symbols(false);
  // A region with no symbols to refer to cannot place any instance.
  if (!symbols.CollectReferred(*this) || symbols.Size() == 0) return -1;
  p.symbols = symbols.Items();
  p.symbol_count = symbols.Size();

  std::unique_ptr<Jbig2TextCoding> coding(Jbig2New<Jbig2TextCoding>());
  if (!coding) return -1;
  Jbig2TextCoding& c = *coding;
  Jbig2ArithCoder coder;
  std::unique_ptr<Jbig2HuffmanReader> reader;
  std::unique_ptr<Jbig2HuffmanTable> symbol_ids;
  if (p.huffman) {
    // One counter across the calls below makes user tables be taken in the order FS, DS, DT, RDW,
    // RDH, RDX, RDY, RSIZE.
    unsigned user_requests = 0;
    // A reserved 2-bit selector maps to kR, whose null table fails the check below.
    static constexpr int kFs[4] = {kB6, kB7, kR, kU};
    static constexpr int kDs[4] = {kB8, kB9, kB10, kU};
    static constexpr int kDt[4] = {kB11, kB12, kB13, kU};
    static constexpr int kRd[4] = {kB14, kB15, kR, kU};
    c.fs = Jbig2SelectTable(*this, kFs[huffman_flags & 3], user_requests);
    c.ds = Jbig2SelectTable(*this, kDs[(huffman_flags >> 2) & 3], user_requests);
    c.dt = Jbig2SelectTable(*this, kDt[(huffman_flags >> 4) & 3], user_requests);
    c.rdw = Jbig2SelectTable(*this, kRd[(huffman_flags >> 6) & 3], user_requests);
    c.rdh = Jbig2SelectTable(*this, kRd[(huffman_flags >> 8) & 3], user_requests);
    c.rdx = Jbig2SelectTable(*this, kRd[(huffman_flags >> 10) & 3], user_requests);
    c.rdy = Jbig2SelectTable(*this, kRd[(huffman_flags >> 12) & 3], user_requests);
    // RSIZE has one bit: a user table or B.1.
    c.rsize = Jbig2SelectTable(*this, (huffman_flags >> 14) & 1 ? kU : kB1, user_requests);
    if (!c.fs || !c.ds || !c.dt || !c.rdw || !c.rdh || !c.rdx || !c.rdy || !c.rsize) return -1;
    reader.reset(Jbig2New<Jbig2HuffmanReader>(d + pos, n - pos));
    if (!reader) return -1;
    // Every instance costs at least one bit.
    if (p.instances > static_cast<std::uint64_t>(n - pos) * 8) return -1;
    symbol_ids.reset(ReadSymbolIdTable(*reader, p.symbol_count));
    if (!symbol_ids) return -1;
    c.reader = reader.get();
    c.symbol_ids = symbol_ids.get();
  } else {
    coder.InitDecoder(d + pos, n - pos);
    c.BindArith(&coder);
    // The ID code length follows the total symbol count.
    if (!c.iaid.Init(&coder, Jbig2CodeLength(p.symbol_count))) return -1;
  }
  struct Contexts {
    std::uint8_t* bytes = nullptr;
    ~Contexts() { MKfree(bytes); }
  } refinement;
  if (p.refine) {
    const std::size_t size = RefinementContextSize(p.r_template);
    refinement.bytes = static_cast<std::uint8_t*>(MKallocI(size, 0xFF));
    if (!refinement.bytes) return -1;
    // Refinement contexts start at zero.
    std::memset(refinement.bytes, 0, size);
    c.refinement_contexts = refinement.bytes;
  }
  bitmap.reset(DJBig2Image::New(region_width, region_height));
  if (!bitmap) return -1;
  bitmap->Clear(default_pixel);
  if (DecodeTextRegion(p, c, *bitmap) < 0) return -1;
  // With the region's external combination operator, like every other
  // region: streams that compose text with AND, XOR or REPLACE mean it.
  ComposeOntoPage(page);
  return 0;
}
