/*
 * Decodes a symbol dictionary segment. After the referred-to segments are decoded,
 * DecodeDictionary reads the flags, AT bytes and new-symbol count and collects the input symbols
 * of referred dictionaries. It then reads height classes, each a height delta followed by width
 * deltas ended by OOB. Each new symbol comes from a generic bitmap, from refinement or aggregation
 * of known symbols, or is cut from a Huffman collective bitmap. ExportSymbols then reads the
 * export runs and moves or copies the chosen symbols into exported_, which later readers use.
 */
#include "jbig2/symbol_dictionary.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "jbig2/context.h"
#include "jbig2/generic_region.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/refinement.h"
#include "jbig2/tables_segment.h"
#include "jbig2/text_region.h"

namespace {

// Zeroed context bytes in runtime memory; the dictionary may keep them.
std::uint8_t* NewContexts(std::size_t size) {
  // The memset sets every context to zero, the state each arithmetic context starts from.
  auto* bytes = static_cast<std::uint8_t*>(MKallocI(size, 0xFF));
  if (bytes) std::memset(bytes, 0, size);
  return bytes;
}

// Standard table indexes (B.n is n - 1).
constexpr int kB1 = 0, kB2 = 1, kB3 = 2, kB4 = 3, kB5 = 4, kB6 = 5, kB8 = 7, kB11 = 10, kB15 = 14;

// The last dictionary in referred-to order wins; a context-used dictionary takes its retained
// contexts. Returns null when no dictionary is referred to.
const Jbig2SymbolDictionarySegment* LastReferredDictionary(const Jbig2Segment& segment) {
  const Jbig2SymbolDictionarySegment* last = nullptr;
  for (std::uint32_t number : segment.referred) {
    const Jbig2Segment* target = segment.context->Lookup(number);
    if (target && target->type == kJbig2SymbolDictionary)
      last = static_cast<const Jbig2SymbolDictionarySegment*>(target);
  }
  return last;
}

// Everything one dictionary decode works with.
struct DictionaryState {
  // Holds SDHUFF, flag bit 0.
  bool huffman = false;
  // Holds SDREFAGG, flag bit 1.
  bool refagg = false;
  Jbig2GenericParams generic;
  std::uint8_t r_template = 0;
  std::int8_t r_at[4] = {-1, -1, -1, -1};
  // Arithmetic.
  Jbig2ArithCoder coder;
  // In the arithmetic case these integer coders are all bound to the one coder above.
  Jbig2IntCoder iadh, iadw, iaex, iaai;
  // Huffman.
  std::unique_ptr<Jbig2HuffmanReader> reader;
  // Holds the Huffman tables for the height delta, width delta, collective bitmap size and
  // aggregate instance count, chosen from the flags.
  const Jbig2HuffmanTable *dh = nullptr, *dw = nullptr, *bmsize = nullptr, *agginst = nullptr;
  // Aggregation runs the text procedure on these.
  Jbig2TextCoding text;

  // Reads one integer from whichever coder is in use. OOB counts as success only when the caller
  // passes oob to learn of it, so reads without oob treat OOB as failure.
  bool ReadInt(Jbig2IntCoder& arith, const Jbig2HuffmanTable* table, std::int32_t& value, bool* oob = nullptr) {
    const Jbig2IntResult r = huffman ? reader->Decode(*table, value) : arith.Decode(value);
    if (oob) *oob = r == Jbig2IntResult::kOob;
    return r == Jbig2IntResult::kValue || (oob && r == Jbig2IntResult::kOob);
  }
  // True once the data are exhausted: the Huffman reader has overrun, or the arithmetic decoder
  // has read more than kJbig2MaxBytesPastEnd bytes past its data.
  bool UsedUp() const { return huffman ? reader->Overrun() : coder.BytesPastEnd() > kJbig2MaxBytesPastEnd; }
};

// One aggregated or refined symbol (SDREFAGG): REFAGGNINST instances of
// the symbols known so far.
int DecodeAggregate(DictionaryState& s, const Jbig2SymbolArray& known, std::uint32_t known_count,
                    DJBig2Image& bitmap) {
  std::int32_t instances = 0;
  // A count below 1 is rejected.
  if (!s.ReadInt(s.iaai, s.agginst, instances) || instances < 1) return -1;
  // A single instance is a refinement of one known symbol, read as an ID followed by its RDX and
  // RDY offsets.
  if (instances == 1) {
    std::uint32_t id;
    std::int32_t rdx = 0, rdy = 0;
    if (s.huffman) {
      // Huffman symbol IDs are plain fixed-length fields of id_code_length bits.
      id = s.reader->ReadBits(s.text.id_code_length);
      if (s.reader->Decode(*s.text.rdx, rdx) != Jbig2IntResult::kValue ||
          s.reader->Decode(*s.text.rdy, rdy) != Jbig2IntResult::kValue)
        return -1;
    } else {
      id = s.text.iaid.Decode();
      if (s.text.iardx.Decode(rdx) != Jbig2IntResult::kValue || s.text.iardy.Decode(rdy) != Jbig2IntResult::kValue)
        return -1;
    }
    // An ID may address only the input symbols and the new symbols decoded before this one, so a
    // symbol can never refer to itself.
    if (id >= known_count) return -1;
    Jbig2RefinementParams rp;
    rp.gr_template = s.r_template;
    rp.tpgron = false;
    for (int i = 0; i < 4; ++i) rp.at[i] = s.r_at[i];
    rp.reference = known[id];
    rp.dx = rdx;
    rp.dy = rdy;
    // The Huffman path also needs the refinement size table, B.1.
    return s.huffman ? DecodeHuffmanRefinement(*s.reader, *s.text.rsize, rp, s.text.refinement_contexts, bitmap)
                     : DecodeRefinement(rp, s.coder, s.text.refinement_contexts, bitmap);
  }
  // Several instances are decoded as a refining text region into the symbol's own bitmap, with a
  // top-left reference corner and OR combination.
  Jbig2TextParams tp;
  tp.huffman = s.huffman;
  tp.refine = true;
  tp.ref_corner = kJbig2CornerTopLeft;
  tp.combination_operator = kJbig2ComposeOr;
  tp.r_template = s.r_template;
  std::memcpy(tp.r_at, s.r_at, sizeof tp.r_at);
  tp.instances = static_cast<std::uint32_t>(instances);
  tp.symbols = known.Items();
  tp.symbol_count = known_count;
  // The bitmap starts all 0, so the OR composition leaves exactly the placed instances.
  bitmap.Clear(0);
  return DecodeTextRegion(tp, s.text, bitmap);
}

// The symbols of one Huffman height class without aggregation, cut from
// its collective bitmap.
int DecodeCollectiveBitmap(DictionaryState& s, const std::uint32_t* widths, std::uint32_t first, std::uint32_t end,
                           std::uint64_t total_width, std::uint32_t height, Jbig2SymbolArray& symbols) {
  std::int32_t size = 0;
  // A negative size is rejected; 0 means the class bitmap is stored uncompressed.
  if (s.reader->Decode(*s.bmsize, size) != Jbig2IntResult::kValue || size < 0) return -1;
  // The bitmap data start on a byte boundary.
  s.reader->AlignToByte();
  // Gives the packed row bytes of the whole class; for example, widths 4 and 6 total 10, so each
  // row takes 2 bytes.
  const std::uint64_t packed = (total_width + 7) / 8;
  // Uncompressed data are height rows of packed bytes: a height of 7 with 2-byte rows gives 14
  // bytes.
  const std::uint64_t bytes = size == 0 ? packed * height : static_cast<std::uint64_t>(size);
  // The stated bytes must all be present before any are read.
  if (bytes > s.reader->BytesLeft()) return -1;
  const std::uint8_t* at = s.reader->Data() + s.reader->BytePosition();
  // The data are consumed before the empty-class return below, so the reader is left at the next
  // height class either way.
  s.reader->SkipBytes(static_cast<std::size_t>(bytes));
  if (first == end) return 0;  // an empty class
  // The widths were summed as 64-bit values and must fit one bitmap width.
  if (total_width > 0xFFFFFFFFu) return -1;
  std::unique_ptr<DJBig2Image> collective(DJBig2Image::New(static_cast<std::uint32_t>(total_width), height));
  if (!collective) return -1;
  if (size == 0) {
    for (std::uint32_t y = 0; y < height; ++y) std::memcpy(collective->Row(y), at + y * packed, packed);
  } else {
    Jbig2GenericParams mmr;
    mmr.mmr = true;
    // A nonzero size means the class bitmap is MMR-coded in exactly that many bytes.
    if (DecodeGenericMmr(mmr, at, static_cast<std::size_t>(bytes), *collective) < 0) return -1;
  }
  // Symbols sit left to right in decoding order: widths 4 and 6 take columns 0–3 and 4–9 of the
  // collective bitmap.
  std::uint32_t x = 0;
  for (std::uint32_t i = first; i < end; ++i) {
    // The bitmap goes straight into the owning created array, which deletes it if a later step
    // fails.
    symbols[i] = DJBig2Image::New(widths[i], height);
    if (!symbols[i]) return -1;
    ComposeBitmap(symbols[i], collective.get(), 0, 0, widths[i], height, x, 0, kJbig2ComposeReplace);
    x += widths[i];
  }
  return 0;
}

// The export flags (runs alternate, not exported first; a run past the
// end is cut, a negative or out-of-band one ends them): exported input
// symbols are copied, exported new ones move out of `created`.
int ExportSymbols(DictionaryState& s, const Jbig2HuffmanTable* b1, const Jbig2SymbolArray& inputs,
                  Jbig2SymbolArray& created, Jbig2SymbolArray& exported, Jbig2Context& context) {
  // Huffman export runs are read with table B.1, so it must be available.
  if (s.huffman && !b1) return -1;
  const std::uint32_t input_count = inputs.Size();
  const std::uint64_t total = static_cast<std::uint64_t>(input_count) + created.Size();
  // At least one byte is requested even when there are no symbols at all.
  auto* flags = static_cast<std::uint8_t*>(MKallocI(total ? total : 1, 0xFF));
  if (!flags) return -1;
  std::memset(flags, 0, total);
  std::uint64_t index = 0, exported_count = 0;
  // Runs alternate between not exported and exported, starting with not exported. For example,
  // runs 2 and 3 over 6 symbols export symbols 2–4; symbol 5 stays unexported if the data end
  // there.
  for (std::uint8_t flag = 0; index < total && !s.UsedUp(); flag ^= 1) {
    std::int32_t run = 0;
    if (!s.ReadInt(s.iaex, b1, run) || run < 0) break;
    // A run past the end is cut: a run of 10 with 4 symbols left takes 4.
    const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(run), total - index);
    if (flag) {
      std::memset(flags + index, 1, take);
      exported_count += take;
    }
    index += take;
  }
  // Exported symbols live as long as the context: their pixels are charged
  // to it before anything is copied.
  std::uint64_t pixels = 0;
  // Null symbols add no pixels to the charge.
  for (std::uint64_t index_all = 0; index_all < total; ++index_all) {
    if (!flags[index_all]) continue;
    const auto i = static_cast<std::uint32_t>(index_all);
    const DJBig2Image* symbol = i < input_count ? inputs[i] : created[i - input_count];
    if (symbol) pixels += static_cast<std::uint64_t>(symbol->width) * symbol->height;
  }
  // Fails if the context refuses the pixel charge or the exported array cannot be allocated.
  int result = context.ChargeKeptPixels(pixels) && exported.Allocate(exported_count) ? 0 : -1;
  std::uint32_t out = 0;
  for (std::uint64_t index_all = 0; result == 0 && index_all < total; ++index_all) {
    if (!flags[index_all]) continue;
    const auto i = static_cast<std::uint32_t>(index_all);
    if (i < input_count) {
      // Input symbols belong to another dictionary, so they are copied.
      exported[out] = inputs[i] ? inputs[i]->Copy() : nullptr;
    } else {
      // New symbols move out; clearing the created entry keeps the owning created array from
      // deleting them.
      exported[out] = created[i - input_count];
      created[i - input_count] = nullptr;
    }
    // A failed copy, or a null entry, fails the whole export.
    if (!exported[out++]) result = -1;
  }
  MKfree(flags);
  // A dictionary exports all its symbols or none: referrers count on
  // every entry.
  if (result < 0) exported.Reset();
  return result;
}

}  // namespace

Jbig2SymbolDictionarySegment::Jbig2SymbolDictionarySegment() = default;

Jbig2SymbolDictionarySegment::~Jbig2SymbolDictionarySegment() { FreeContexts(); }

void Jbig2SymbolDictionarySegment::FreeContexts() {
  MKfree(generic_contexts_);
  MKfree(refinement_contexts_);
  generic_contexts_ = refinement_contexts_ = nullptr;
  generic_size_ = refinement_size_ = 0;
}

int Jbig2SymbolDictionarySegment::Decode(Jbig2Page* page) {
  // A second call returns 0 even if the first decode failed.
  if (decoded) return 0;
  // Marked first: a reference back to this dictionary finds it done.
  decoded = true;
  // Referred-to segments come first because their exported symbols and contexts are read below.
  int result = DecodeReferred(page);
  if (result >= 0) result = DecodeDictionary();
  // The segment data are released whatever the result, since the dictionary is never decoded
  // again.
  data.Release();
  return result < 0 ? -1 : 0;
}

int Jbig2SymbolDictionarySegment::DecodeDictionary() {
  const std::uint8_t* d = data.Data();
  const std::size_t n = UsableLength();
  // The smallest dictionary is 10 bytes: 2 bytes of flags and two 4-byte counts.
  if (n < 10) return -1;
  const std::uint16_t flags = ReadBE16(d, n, 0);
  auto state = std::unique_ptr<DictionaryState>(Jbig2New<DictionaryState>());
  if (!state) return -1;
  DictionaryState& s = *state;
  s.huffman = flags & 1;
  s.refagg = (flags >> 1) & 1;
  // The context bits concern arithmetic contexts, which a Huffman
  // dictionary has only for refinement.
  const bool arith_contexts = !s.huffman || s.refagg;
  const bool context_used = arith_contexts && ((flags >> 8) & 1);
  const bool context_retained = arith_contexts && ((flags >> 9) & 1);
  // Flag bits 10–11 give the generic template, and bit 12 gives the refinement template.
  s.generic.gb_template = (flags >> 10) & 3;
  s.r_template = (flags >> 12) & 1;
  std::size_t pos = 2;
  if (!s.huffman) {
    // Template 0 has four AT pixels (8 bytes); the other templates have one (2 bytes).
    const std::size_t at_bytes = s.generic.gb_template == 0 ? 8 : 2;
    if (pos + at_bytes > n) return -1;
    for (std::size_t i = 0; i < at_bytes; ++i) s.generic.at[i] = static_cast<std::int8_t>(d[pos + i]);
    pos += at_bytes;
  }
  // Refinement AT pixels are present only for refinement template 0.
  if (s.refagg && s.r_template == 0) {
    if (pos + 4 > n) return -1;
    for (std::size_t i = 0; i < 4; ++i) s.r_at[i] = static_cast<std::int8_t>(d[pos + i]);
    pos += 4;
  }
  if (pos + 8 > n) return -1;
  // The new-symbol count follows the 4-byte exported count.
  const std::uint32_t new_count = ReadBE32(d, n, pos + 4);
  pos += 8;  // the exported count is what the flags give, not this field
  const std::uint8_t* coded = d + pos;
  const std::size_t coded_length = n - pos;

  Jbig2SymbolArray inputs(false);
  // Gathers the inputs as a view; too many symbols, a null entry or no memory fails the
  // dictionary.
  if (!inputs.CollectReferred(*this)) return -1;
  const std::uint32_t input_count = inputs.Size();
  // Each new symbol costs at least one bit of Huffman data (its width
  // code); arithmetic data can say more per byte, up to the fixed bound.
  if (new_count > kJbig2MaxNewSymbols || (s.huffman && new_count > static_cast<std::uint64_t>(coded_length) * 8))
    return -1;
  // Held in 64 bits because the input count plus the new count can exceed 32 bits.
  const std::uint64_t total = static_cast<std::uint64_t>(input_count) + new_count;
  // Input and new symbols as aggregation addresses them.
  Jbig2SymbolArray known(false);
  // This array owns the new bitmaps until ExportSymbols moves the exported ones out; whatever is
  // left is deleted with it.
  Jbig2SymbolArray created(true);
  if (!known.Allocate(total) || !created.Allocate(new_count)) return -1;
  // The inputs take the first input_count entries of known; new symbols follow as they are
  // decoded.
  for (std::uint32_t i = 0; i < input_count; ++i) known[i] = inputs[i];

  // Shared by all four table selections below.
  unsigned user_requests = 0;
  if (s.huffman) {
    // Indexed by a 2-bit flag field: 0 selects B.4, 1 selects B.5, 2 is reserved and 3 selects a
    // user table. The width tables at the same indexes are B.2, B.3, reserved and user.
    static constexpr int kDh[4] = {kB4, kB5, kJbig2ReservedTable, kJbig2UserTable};
    static constexpr int kDw[4] = {kB2, kB3, kJbig2ReservedTable, kJbig2UserTable};
    s.dh = Jbig2SelectTable(*this, kDh[(flags >> 2) & 3], user_requests);
    s.dw = Jbig2SelectTable(*this, kDw[(flags >> 4) & 3], user_requests);
    // A single flag bit chooses a user table over B.1 for the bitmap size (bit 6) and the
    // aggregate instance count (bit 7).
    s.bmsize = Jbig2SelectTable(*this, (flags >> 6) & 1 ? kJbig2UserTable : kB1, user_requests);
    s.agginst = Jbig2SelectTable(*this, (flags >> 7) & 1 ? kJbig2UserTable : kB1, user_requests);
    if (!s.dh || !s.dw || !s.bmsize || !s.agginst) return -1;
    s.reader.reset(Jbig2New<Jbig2HuffmanReader>(coded, coded_length));
    if (!s.reader) return -1;
    // Aggregation's text procedure reads from this same Huffman reader.
    s.text.reader = s.reader.get();
    // Aggregation's fixed tables (T.88 Table 17).
    s.text.fs = context->StandardTable(kB6);
    s.text.ds = context->StandardTable(kB8);
    s.text.dt = context->StandardTable(kB11);
    // Every refinement delta in aggregation uses B.15.
    s.text.rdw = s.text.rdh = s.text.rdx = s.text.rdy = context->StandardTable(kB15);
    s.text.rsize = context->StandardTable(kB1);
    if (!s.text.fs || !s.text.ds || !s.text.dt || !s.text.rdw || !s.text.rsize) return -1;
  } else {
    s.coder.InitDecoder(coded, coded_length);
    // All integer coders and the text coders share the one arithmetic decoder, so they read one
    // stream in order.
    for (Jbig2IntCoder* ic : {&s.iadh, &s.iadw, &s.iaex, &s.iaai}) ic->Bind(&s.coder);
    s.text.BindArith(&s.coder);
  }
  // Symbol IDs of aggregation: one code length for the whole dictionary.
  s.text.id_code_length = std::max(1u, Jbig2CodeLength(total));
  // IAID is set up only when aggregation can read symbol IDs arithmetically.
  if (s.refagg && !s.huffman && !s.text.iaid.Init(&s.coder, s.text.id_code_length)) return -1;

  // Contexts, fresh or carried over from the last referred dictionary.
  FreeContexts();
  if (!s.huffman) {
    generic_size_ = GenericContextSize(s.generic.gb_template);
    generic_contexts_ = NewContexts(generic_size_);
    if (!generic_contexts_) return -1;
  }
  if (s.refagg) {
    refinement_size_ = RefinementContextSize(s.r_template);
    refinement_contexts_ = NewContexts(refinement_size_);
    if (!refinement_contexts_) return -1;
    // Aggregation's text procedure refines with the dictionary's own refinement contexts.
    s.text.refinement_contexts = refinement_contexts_;
  }
  if (context_used) {
    if (const Jbig2SymbolDictionarySegment* last = LastReferredDictionary(*this)) {
      std::size_t size = 0;
      // Copies up to the smaller size, so carried-over contexts of another template size never
      // overrun either buffer.
      if (const std::uint8_t* from = last->GenericContexts(size); from && generic_contexts_)
        std::memcpy(generic_contexts_, from, std::min(size, generic_size_));
      if (const std::uint8_t* from = last->RefinementContexts(size); from && refinement_contexts_)
        std::memcpy(refinement_contexts_, from, std::min(size, refinement_size_));
    }
  }

  // Widths of the symbols of a collective bitmap.
  std::uint32_t* widths = nullptr;
  // Frees widths on every return path.
  struct WidthsFree {
    std::uint32_t*& w;
    ~WidthsFree() { MKfree(w); }
  } widths_free{widths};
  // Widths are stored only for Huffman without aggregation, where the class bitmap comes after all
  // of the class's widths.
  if (s.huffman && !s.refagg && new_count) {
    widths = static_cast<std::uint32_t*>(MKallocI(sizeof(std::uint32_t) * new_count, 0xFF));
    if (!widths) return -1;
  }

  std::uint32_t decoded_count = 0;
  // Held in 64 bits so a negative delta can be caught below: class 12 with a delta of −3 gives 9,
  // while −13 gives −1 and fails.
  std::int64_t class_height = 0;
  std::uint64_t pixels = 0;  // of all new symbols
  while (decoded_count < new_count) {
    // Checked once per class so that exhausted data cannot keep starting empty classes.
    if (s.UsedUp()) return -1;
    std::int32_t dh = 0;
    if (!s.ReadInt(s.iadh, s.dh, dh)) return -1;
    class_height += dh;
    // Each class height must be in 1 to 0xFFFFFFFF.
    if (class_height < 1 || class_height > 0xFFFFFFFF) return -1;
    const auto height = static_cast<std::uint32_t>(class_height);
    // Widths restart from 0 in each class: deltas 4 and 2 give widths 4 and 6.
    std::int64_t width = 0;
    std::uint64_t total_width = 0;
    const std::uint32_t first = decoded_count;
    for (;;) {
      std::int32_t dw = 0;
      bool oob = false;
      if (!s.ReadInt(s.iadw, s.dw, dw, &oob)) return -1;
      if (oob) break;  // end of the height class
      // More symbols than new_count, or data already used up, fails.
      if (decoded_count >= new_count || s.UsedUp()) return -1;
      width += dw;
      // Each width must be in 1 to 0xFFFFFFFF.
      if (width < 1 || width > 0xFFFFFFFF) return -1;
      total_width += static_cast<std::uint64_t>(width);
      pixels += static_cast<std::uint64_t>(width) * height;
      // The running pixel total of all new symbols is bounded before any bitmap is allocated.
      if (pixels > kJbig2MaxSymbolPixels) return -1;
      const auto w = static_cast<std::uint32_t>(width);
      if (s.huffman && !s.refagg) {
        widths[decoded_count] = w;
      } else {
        DJBig2Image* bitmap = DJBig2Image::New(w, height);
        if (!bitmap) return -1;
        created[decoded_count] = bitmap;
        // Registered in known at once, so later aggregated symbols can refer to it.
        known[input_count + decoded_count] = bitmap;
        // The known count excludes the symbol being decoded, so it cannot refer to itself.
        const int r = s.refagg ? DecodeAggregate(s, known, input_count + decoded_count, *bitmap)
                               : DecodeGenericArith(s.generic, s.coder, generic_contexts_, *bitmap);
        if (r < 0) return -1;
      }
      ++decoded_count;
    }
    // After a class's OOB, its collective bitmap follows in the data.
    if (s.huffman && !s.refagg &&
        DecodeCollectiveBitmap(s, widths, first, decoded_count, total_width, height, created) < 0)
      return -1;
  }

  // Export runs are read after every new symbol, with B.1 in the Huffman case.
  const int result = ExportSymbols(s, context->StandardTable(kB1), inputs, created, exported_, *context);
  // Without the retained flag, the contexts are freed even when export succeeded, so no later
  // dictionary can take them.
  if (!context_retained) FreeContexts();
  return result;
}
