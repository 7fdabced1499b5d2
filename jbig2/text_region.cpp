/*
 * Runs the text region procedure: per strip a T delta and a FIRSTS delta, then per instance an S
 * delta until OOB, the T within the strip, the symbol ID and an optional refinement, each instance
 * composed into region. ReadInt takes every integer from the Huffman reader when c.reader is set,
 * otherwise from the arithmetic decoders BindArith attached. S and T are summed in 64 bits and
 * clamped after each step. The pixel budget in the coding is drawn down across every call that
 * shares it.
 */
#include "jbig2/text_region.h"

#include <algorithm>
#include <memory>

#include "jbig2/refinement.h"

namespace {

// Coordinates are summed from 32-bit deltas over up to 2^32 instances;
// held well inside 64 bits they can neither overflow nor land on a region.
constexpr std::int64_t kFarAway = std::int64_t{1} << 40;
// Clamping after every sum keeps each later addition of a 32-bit delta far from overflow.
std::int64_t Clamp(std::int64_t v) { return std::clamp(v, -kFarAway, kFarAway); }

// One integer from the stream, arithmetic or Huffman; false for a failure
// (and for OOB unless oob is given).
bool ReadInt(Jbig2TextCoding& c, Jbig2IntCoder& arith, const Jbig2HuffmanTable* table, std::int32_t& value,
             bool* oob = nullptr) {
  Jbig2IntResult r;
  if (c.reader) {
    // An unselected Huffman table makes the read fail instead of being dereferenced.
    if (!table) return false;
    r = c.reader->Decode(*table, value);
  } else {
    r = arith.Decode(value);
  }
  // OOB counts as success only when the caller asks for it through oob.
  if (oob) *oob = r == Jbig2IntResult::kOob;
  return r == Jbig2IntResult::kValue || (oob && r == Jbig2IntResult::kOob);
}

bool UsedUp(const Jbig2TextCoding& c) {
  // The arithmetic decoder may read up to kJbig2MaxBytesPastEnd bytes past the data before the
  // stream counts as used up.
  return c.reader ? c.reader->Overrun() : c.coder->BytesPastEnd() > kJbig2MaxBytesPastEnd;
}

// On refusal the budget is left unchanged.
bool Spend(Jbig2TextCoding& c, std::uint64_t pixels) {
  if (pixels > c.pixel_budget) return false;
  c.pixel_budget -= pixels;
  return true;
}

// R_I = 1: the refined bitmap of symbol `symbol`; null on failure.
DJBig2Image* RefineInstance(const Jbig2TextParams& p, Jbig2TextCoding& c, const DJBig2Image& symbol) {
  std::int32_t rdw = 0, rdh = 0, rdx = 0, rdy = 0;
  if (!ReadInt(c, c.iardw, c.rdw, rdw) || !ReadInt(c, c.iardh, c.rdh, rdh) || !ReadInt(c, c.iardx, c.rdx, rdx) ||
      !ReadInt(c, c.iardy, c.rdy, rdy))
    return nullptr;
  const std::int64_t width = static_cast<std::int64_t>(symbol.width) + rdw;
  const std::int64_t height = static_cast<std::int64_t>(symbol.height) + rdh;
  // The refined size must fit the 32-bit image dimensions.
  if (width < 1 || height < 1 || width > 0xFFFFFFFF || height > 0xFFFFFFFF) return nullptr;
  // The budget is charged before the bitmap is allocated, so an oversized refinement fails without
  // allocating.
  if (!Spend(c, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height))) return nullptr;
  std::unique_ptr<DJBig2Image> refined(
      DJBig2Image::New(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
  if (!refined) return nullptr;
  Jbig2RefinementParams rp;
  rp.gr_template = p.r_template;
  rp.tpgron = false;
  for (int i = 0; i < 4; ++i) rp.at[i] = p.r_at[i];
  rp.reference = &symbol;
  // Floor halves: an arithmetic shift. An offset beyond 32 bits cannot
  // reach the reference anyway.
  const std::int64_t dx = (rdw >> 1) + static_cast<std::int64_t>(rdx), dy = (rdh >> 1) + static_cast<std::int64_t>(rdy);
  // For example, RDW -3 and RDX 1 give dx = -2 + 1 = -1. Offsets outside int32 are rejected.
  if (dx != static_cast<std::int32_t>(dx) || dy != static_cast<std::int32_t>(dy)) return nullptr;
  rp.dx = static_cast<std::int32_t>(dx);
  rp.dy = static_cast<std::int32_t>(dy);
  // Huffman data carries each refinement as its own byte-aligned arithmetic block.
  const int result = c.reader ? DecodeHuffmanRefinement(*c.reader, *c.rsize, rp, c.refinement_contexts, *refined)
                              : DecodeRefinement(rp, *c.coder, c.refinement_contexts, *refined);
  return result < 0 ? nullptr : refined.release();
}

}  // namespace

void Jbig2TextCoding::BindArith(Jbig2ArithCoder* arith) {
  coder = arith;
  // All nine integer decoders share the one coder; iaid is set up separately with its code length.
  for (Jbig2IntCoder* ic : {&iadt, &iafs, &iads, &iait, &iari, &iardw, &iardh, &iardx, &iardy}) ic->Bind(arith);
}

int DecodeHuffmanRefinement(Jbig2HuffmanReader& reader, const Jbig2HuffmanTable& rsize,
                            const Jbig2RefinementParams& params, std::uint8_t* contexts, DJBig2Image& target) {
  std::int32_t size = 0;
  // A negative BMSIZE is rejected before it is used as a byte count.
  if (reader.Decode(rsize, size) != Jbig2IntResult::kValue || size < 0) return -1;
  reader.AlignToByte();
  if (static_cast<std::size_t>(size) > reader.BytesLeft()) return -1;
  Jbig2ArithCoder coder;
  coder.InitDecoder(reader.Data() + reader.BytePosition(), static_cast<std::size_t>(size));
  const int result = DecodeRefinement(params, coder, contexts, target);
  // The block is skipped whatever the refinement returned, leaving the reader just after it.
  reader.SkipBytes(static_cast<std::size_t>(size));
  return result;
}

int DecodeTextRegion(const Jbig2TextParams& p, Jbig2TextCoding& c, DJBig2Image& region) {
  // For example, log_strips 2 gives 4 strips, and every T delta is scaled by 4.
  const std::int64_t strips = std::int64_t{1} << p.log_strips;
  std::int32_t dt = 0;
  if (!ReadInt(c, c.iadt, c.dt, dt)) return -1;
  // The first DT sets STRIPT to -DT * strips; each strip then adds its own DT. For example, DTs 3
  // and 5 with 4 strips give -12, then 8.
  std::int64_t strip_t = -static_cast<std::int64_t>(dt) * strips;
  std::int64_t first_s = 0;
  std::uint64_t done = 0;
  const bool right = p.ref_corner == kJbig2CornerTopRight || p.ref_corner == kJbig2CornerBottomRight;
  const bool bottom = p.ref_corner == kJbig2CornerBottomLeft || p.ref_corner == kJbig2CornerBottomRight;
  // done counts instances across all strips, so reading ends once the declared count is placed.
  while (done < p.instances) {
    if (UsedUp(c)) return -1;
    if (!ReadInt(c, c.iadt, c.dt, dt)) return -1;
    strip_t = Clamp(strip_t + static_cast<std::int64_t>(dt) * strips);
    std::int32_t dfs = 0;
    if (!ReadInt(c, c.iafs, c.fs, dfs)) return -1;
    // FIRSTS accumulates across strips rather than restarting from zero.
    first_s = Clamp(first_s + dfs);
    std::int64_t cur_s = first_s;
    for (bool first = true;; first = false) {
      if (!first) {
        std::int32_t ids = 0;
        bool oob = false;
        if (!ReadInt(c, c.iads, c.ds, ids, &oob)) return -1;
        if (oob) break;  // end of strip
        // SBDSOFFSET is added to every S gap after the first instance of a strip.
        cur_s = Clamp(cur_s + ids + p.ds_offset);
      }
      // An instance beyond the declared count, or a used-up stream, fails the region instead of
      // truncating it.
      if (done >= p.instances || UsedUp(c)) return -1;
      std::int32_t cur_t = 0;
      // With a single strip, CURT is always 0 and no bits are read for it.
      if (strips != 1) {
        if (c.reader)
          cur_t = static_cast<std::int32_t>(c.reader->ReadBits(p.log_strips));
        else if (!ReadInt(c, c.iait, nullptr, cur_t))
          return -1;
      }
      const std::int64_t t = Clamp(strip_t + cur_t);
      std::uint32_t id;
      if (!c.reader) {
        id = c.iaid.Decode();
      } else if (c.symbol_ids) {
        std::int32_t v = 0;
        if (c.reader->Decode(*c.symbol_ids, v) != Jbig2IntResult::kValue) return -1;
        id = static_cast<std::uint32_t>(v);
      } else {
        // Without a symbol ID table, IDs are fixed-length codes.
        id = c.reader->ReadBits(c.id_code_length);
      }
      // Empty symbol slots are rejected like out-of-range IDs.
      if (id >= p.symbol_count || !p.symbols[id]) return -1;
      std::int32_t refined_flag = 0;
      if (p.refine) {
        if (c.reader)
          refined_flag = static_cast<std::int32_t>(c.reader->ReadBits(1));
        else if (!ReadInt(c, c.iari, nullptr, refined_flag))
          return -1;
      }
      std::unique_ptr<DJBig2Image> refined;
      if (refined_flag) {
        refined.reset(RefineInstance(p, c, *p.symbols[id]));
        if (!refined) return -1;
      }
      // A refined bitmap lives only for this iteration, after it has been composed.
      const DJBig2Image& ib = refined ? *refined : *p.symbols[id];
      const std::int64_t w = ib.width, h = ib.height;
      // Right and bottom corners advance S by the extent before placement; the other corners
      // advance after it, below.
      if (!p.transposed && right) cur_s += w - 1;
      if (p.transposed && bottom) cur_s += h - 1;
      const std::int64_t s = cur_s;
      std::int64_t x = p.transposed ? t : s;
      std::int64_t y = p.transposed ? s : t;
      // Converts the reference corner to the top-left. For example, the bottom corners with h = 4
      // and t = 20 give y = 17.
      if (right) x -= w - 1;
      if (bottom) y -= h - 1;
      // Only instances that overlap the region are drawn and charged; the others still advance S.
      if (x < region.width && y < region.height && x + w > 0 && y + h > 0) {
        // The budget is charged for the clipped overlap, not for the whole bitmap.
        const std::int64_t drawn = (std::min<std::int64_t>(x + w, region.width) - std::max<std::int64_t>(x, 0)) *
                                   (std::min<std::int64_t>(y + h, region.height) - std::max<std::int64_t>(y, 0));
        if (!Spend(c, static_cast<std::uint64_t>(drawn))) return -1;
        ComposeBitmap(&region, &ib, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), ib.width, ib.height, 0,
                      0, p.combination_operator);
      }
      // For example, top-left and not transposed with cur_s 10 and width 5: drawn at x 10, then
      // cur_s becomes 14, to which the next gap is added.
      if (!p.transposed && !right) cur_s += w - 1;
      if (p.transposed && !bottom) cur_s += h - 1;
      ++done;
    }
  }
  return 0;
}
