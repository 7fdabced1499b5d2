/*
 * Decodes baseline and progressive 8-bit Huffman JPEG data into interleaved pixel rows. SetFrame
 * sizes the components, the MCU grid, per-component sample planes and one interleaved row;
 * StartScan maps the scan's components and builds its Huffman decoders, and at the first scan it
 * fixes the layout and allocates coefficients. Decode dispatches to RunScan for the scan's kind,
 * which decodes MCU by MCU, rolls an MCU back when input runs short, and for sequential images
 * transforms and flushes each MCU row as it completes. Buffered images keep every coefficient and
 * are written by Finish, and rows reach the output through row_block_.
 */
#include "jpeg/jfif/jfif_engine.h"

#include <algorithm>
#include <cstring>

#include "jpeg/jfif/jfif_interleave.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs::jfif {
namespace {

// What one MCU row may make the engine hold (sample planes plus the
// interleaved row): generous for 65500-pixel rows of four components with
// 4 x 4 sampling, but not for 255 such components.
constexpr std::uint64_t kMaxRowBytes = std::uint64_t{64} << 20;

// Rounds up: CeilDiv(100, 16) is 7.
std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

bool IsLossless(std::uint8_t m) { return m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF; }
bool IsDifferential(std::uint8_t m) { return (m >= 0xC5 && m <= 0xC7) || (m >= 0xCD && m <= 0xCF); }
bool IsArithmetic(std::uint8_t m) { return m >= 0xC9; }

// The next Huffman symbol, or -1 for a code outside the table.
inline int DecodeSymbol(BitReader& bits, const HuffmanDecoder& table) {
  // Ensure(32) guarantees the 16 bits that the slow path peeks at. A lookahead entry keeps the
  // code length in its low byte and the symbol in its high byte; a zero length means the code is
  // longer than eight bits.
  bits.Ensure(32);
  const std::uint16_t entry = table.lookahead[bits.Peek(8)];
  if (entry & 0xFF) {
    bits.bits -= entry & 0xFF;
    return entry >> 8;
  }
  // Longer codes: extend bit by bit while the code exceeds the largest of its length.
  const std::uint32_t code16 = bits.Peek(16);
  for (int length = 9; length <= 16; ++length) {
    const std::int32_t code = static_cast<std::int32_t>(code16 >> (16 - length));
    // Canonical codes: a code of this length is valid once it is no larger than max_code, and its
    // symbol is at first_index + code - first_code.
    if (code <= table.max_code[length]) {
      const std::uint32_t index = static_cast<std::uint32_t>(table.first_index[length] + (code - table.first_code[length]));
      // An index past the symbol count is treated as no code.
      if (index >= table.count) break;
      bits.bits -= length;
      return table.values[index];
    }
  }
  // Not a code. The bits looked at count as read, so that a look into
  // made-up bits past the input's end shows as missing input, not as an error.
  bits.bits -= 16;
  return -1;
}

// Three full-width components (4:4:4).
void InterleaveFull(const std::uint8_t* const src[4], std::uint8_t* out, std::uint32_t width) {
  const std::uint8_t *a = src[0], *b = src[1], *c = src[2];
  for (std::uint32_t x = 0; x < width; ++x, out += 3) {
    out[0] = a[x];
    out[1] = b[x];
    out[2] = c[x];
  }
}

}  // namespace

// Quantisation and Huffman tables and the data error count are kept across images; only frame,
// scan and row state are cleared.
void Engine::StartImage() {
  has_frame_ = progressive_ = buffered_ = layout_fixed_ = false;
  width_ = height_ = 0;
  components_.clear();
  scan_active_ = false;
  restart_interval_ = 0;
  row_pending_ = false;
  finish_row_ = 0;
  image_written_ = false;
  planes_.clear();
  row_pixels_.clear();
}

void Engine::SetQuantTable(unsigned id, const std::uint16_t natural[64]) {
  std::memcpy(quant_[id & 15], natural, sizeof quant_[0]);
  quant_defined_[id & 15] = true;
}

void Engine::SetHuffmanTable(unsigned table_class, unsigned id, const HuffmanSpec& definition) {
  huffman_spec_[table_class & 1][id & 15] = definition;
  huffman_defined_[table_class & 1][id & 15] = true;
}

QKRESULT Engine::SetFrame(const FrameHeader& frame) {
  // Arithmetic, lossless, differential and non-8-bit frames are refused as not implemented; a
  // second frame within one image is a failure.
  if (IsArithmetic(frame.marker) || IsLossless(frame.marker) || IsDifferential(frame.marker) || frame.precision != 8)
    return rc::kNotImplemented;
  if (has_frame_ || frame.count == 0 || frame.width == 0 || frame.height == 0 || frame.width > kMaxDimension ||
      frame.height > kMaxDimension)
    return rc::kJfifFailure;
  components_.clear();
  components_.resize(frame.count);
  hmax_ = vmax_ = 1;
  for (std::uint32_t i = 0; i < frame.count; ++i) {
    const auto& f = frame.components[i];
    if (f.h < 1 || f.h > 4 || f.v < 1 || f.v > 4) return rc::kJfifFailure;
    Component& c = components_[i];
    c.id = f.id;
    // One component is one block per MCU whatever its factors say.
    c.h = frame.count == 1 ? 1 : f.h;
    c.v = frame.count == 1 ? 1 : f.v;
    // A table index of 16 or more falls back to table 0 for the first component and 1 for the
    // others.
    c.quant = f.quant < 16 ? f.quant : (i == 0 ? 0 : 1);
    c.dc_pred = 0;
    hmax_ = std::max<std::uint32_t>(hmax_, c.h);
    vmax_ = std::max<std::uint32_t>(vmax_, c.v);
  }
  width_ = frame.width;
  height_ = frame.height;
  progressive_ = frame.marker == 0xC2;
  // Example: width 100, height 50, factors 2x2, 1x1, 1x1 give hmax and vmax 2 and a grid of 7 by 4
  // MCUs; the first component has 14 by 8 blocks of which 13 by 7 hold samples, each other one 7
  // by 4 blocks, all used.
  mcus_x_ = CeilDiv(width_, 8 * hmax_);
  mcus_y_ = CeilDiv(height_, 8 * vmax_);
  // Counts the interleaved row plus one MCU row of each sample plane before anything is allocated;
  // for the example 4800 + 1792 + 448 + 448 = 7488 bytes.
  std::uint64_t row_bytes = std::uint64_t{width_} * frame.count * 8 * vmax_;
  for (Component& c : components_) {
    c.blocks_w = mcus_x_ * c.h;
    c.blocks_h = mcus_y_ * c.v;
    c.used_w = CeilDiv(CeilDiv(std::uint64_t{width_} * c.h, hmax_), 8);
    c.used_h = CeilDiv(CeilDiv(std::uint64_t{height_} * c.v, vmax_), 8);
    row_bytes += std::uint64_t{c.blocks_w} * 8 * c.v * 8;
  }
  if (row_bytes > kMaxRowBytes) return rc::kOutOfMemory;
  plane_offset_.clear();
  std::size_t planes = 0;
  for (Component& c : components_) {
    c.column_of.resize(width_);
    // Maps each output column to its sample column: with h 1 and hmax 2, x 5 reads sample 2.
    for (std::uint32_t x = 0; x < width_; ++x) c.column_of[x] = x * c.h / hmax_;
    plane_offset_.push_back(planes);
    planes += std::size_t{c.blocks_w} * 8 * c.v * 8;
  }
  planes_.assign(planes, 0);
  row_pixels_.assign(std::size_t{width_} * frame.count * 8 * vmax_, 0);
  has_frame_ = true;
  return rc::kDone;
}

// Buffered images keep all blocks_h block rows of every component, sequential ones only the v rows
// of one MCU row, reused for each. The example's first component needs 14 * 8 * 64 * 2 = 14336
// bytes buffered.
bool Engine::AllocateCoefficients() {
  std::uint64_t total = 0;
  for (const Component& c : components_)
    total += std::uint64_t{c.blocks_w} * (buffered_ ? c.blocks_h : c.v) * 64 * sizeof(std::int16_t);
  if (total > kMaxCoefficientBytes) return false;
  for (Component& c : components_)
    c.coefficients.assign(std::size_t{c.blocks_w} * (buffered_ ? c.blocks_h : c.v) * 64, 0);
  return true;
}

void Engine::TakeQuantTable(std::uint32_t index) {
  Component& c = components_[index];
  // A table the file never defined is replaced by a shared default: index 0 for the first
  // component and 1 for the others.
  c.dequant.Build(quant_defined_[c.quant] ? quant_[c.quant] : Shared().default_quant[index == 0 ? 0 : 1]);
}

QKRESULT Engine::StartScan(const ScanHeader& scan, DBlockData* output) {
  if (!has_frame_ || scan.count < 1 || scan.count > 4) return rc::kJfifFailure;
  output_ = output;
  if (image_written_ || (layout_fixed_ && !buffered_)) {
    // A sequential image is written by its first scan; later scans are skipped.
    scan_active_ = false;
    return rc::kDone;
  }
  std::uint32_t blocks_in_mcu = 0;
  for (std::uint32_t i = 0; i < scan.count; ++i) {
    std::uint32_t k = 0;
    while (k < components_.size() && components_[k].id != scan.components[i].id) ++k;
    if (k == components_.size()) return rc::kJfifFailure;
    for (std::uint32_t j = 0; j < i; ++j)
      if (scan_index_[j] == k) return rc::kJfifFailure;
    scan_index_[i] = k;
    blocks_in_mcu += std::uint32_t{components_[k].h} * components_[k].v;
  }
  // T.81 limits an interleaved MCU to 10 blocks.
  if (scan.count > 1 && blocks_in_mcu > 10) return rc::kJfifFailure;
  if (!progressive_) {
    kind_ = ScanKind::kSequential;
    ss_ = 0;
    se_ = 63;
    ah_ = al_ = 0;
  } else {
    // A DC scan needs Ss = Se = 0, an AC scan covers one component, and a refinement needs Ah = Al
    // + 1. For example Ss 1, Se 5, Ah 0, Al 1 is a first AC scan.
    if (scan.ss > scan.se || scan.se > 63 || (scan.ss == 0 && scan.se != 0) || (scan.ss > 0 && scan.count != 1) ||
        scan.ah > 13 || scan.al > 13 || (scan.ah != 0 && scan.al + 1 != scan.ah))
      return rc::kJfifFailure;
    ss_ = scan.ss;
    se_ = scan.se;
    ah_ = scan.ah;
    al_ = scan.al;
    kind_ = ss_ == 0 ? (ah_ == 0 ? ScanKind::kDcFirst : ScanKind::kDcRefine)
                     : (ah_ == 0 ? ScanKind::kAcFirst : ScanKind::kAcRefine);
  }
  const bool needs_dc = kind_ == ScanKind::kSequential || kind_ == ScanKind::kDcFirst;
  const bool needs_ac = kind_ == ScanKind::kSequential || kind_ == ScanKind::kAcFirst || kind_ == ScanKind::kAcRefine;
  for (std::uint32_t i = 0; i < scan.count; ++i) {
    const unsigned dc = scan.components[i].dc & 15, ac = scan.components[i].ac & 15;
    // A missing DC table falls back to the shared default; a missing AC table fails the scan.
    if (needs_dc) scan_dc_[i].Build(huffman_defined_[0][dc] ? huffman_spec_[0][dc] : *Shared().default_dc);
    if (needs_ac) {
      if (!huffman_defined_[1][ac]) return rc::kJfifFailure;
      scan_ac_[i].Build(huffman_spec_[1][ac]);
    }
  }
  if (!layout_fixed_) {
    // Decided once, at the first scan: a sequential frame whose first scan holds all components is
    // decoded row by row, while progressive frames and frames scanned one component at a time keep
    // all coefficients.
    buffered_ = progressive_ || scan.count < components_.size();
    if (!AllocateCoefficients()) return rc::kOutOfMemory;
    // Every component has a table from the first scan on; one that a scan
    // of its own has not latched yet takes it again then (a file may
    // define or redefine a table between scans).
    for (std::uint32_t i = 0; i < components_.size(); ++i) TakeQuantTable(i);
    layout_fixed_ = true;
  }
  // Components that first appear in a later scan latch the table current at that scan.
  for (std::uint32_t i = 0; i < scan.count; ++i) {
    Component& c = components_[scan_index_[i]];
    if (c.dequant_latched) continue;
    TakeQuantTable(scan_index_[i]);
    c.dequant_latched = true;
  }
  scan_count_ = scan.count;
  // A one-component scan has one block per MCU and covers only that component's used blocks, 13 by
  // 7 for the example's first component; an interleaved scan covers the full MCU grid.
  if (scan.count == 1) {
    const Component& c = components_[scan_index_[0]];
    scan_mcus_x_ = c.used_w;
    scan_mcus_y_ = c.used_h;
  } else {
    scan_mcus_x_ = mcus_x_;
    scan_mcus_y_ = mcus_y_;
  }
  mcu_row_ = mcu_col_ = 0;
  truncated_ = false;
  row_pending_ = false;
  scan_active_ = true;
  Restart();
  return rc::kDone;
}

void Engine::Restart() {
  bits_.Clear();
  restarts_left_ = restart_interval_;
  eob_run_ = 0;
  interval_error_ = false;
  for (Component& c : components_) c.dc_pred = 0;
}

std::int16_t* Engine::BlockAt(Component& c, std::uint32_t mcu_row, std::uint32_t row_in_mcu, std::uint32_t col) {
  // A sequential frame keeps one MCU row of coefficients.
  const std::uint32_t r = buffered_ ? mcu_row * c.v + row_in_mcu : row_in_mcu;
  return c.coefficients.data() + (std::size_t{r} * c.blocks_w + col) * 64;
}

template <Engine::ScanKind kind>
inline bool Engine::DecodeBlock(std::uint32_t i, std::int16_t* block) {
  Component& c = components_[scan_index_[i]];
  // The reader's state lives in registers for the block and goes back at the end.
  struct LocalBits {
    BitReader& home;
    BitReader bits;
    ~LocalBits() { home = bits; }
  } local{bits_, bits_};
  BitReader& bits = local.bits;
  if constexpr (kind == ScanKind::kSequential || kind == ScanKind::kDcFirst) {
    const int s = DecodeSymbol(bits, scan_dc_[i]);
    if (s < 0 || s > 15) return false;
    const std::int32_t diff = s ? Extend(bits.Get(s), s) : 0;
    // The predictor adds in unsigned arithmetic, so overflowing differences wrap instead of being
    // undefined.
    c.dc_pred = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.dc_pred) + static_cast<std::uint32_t>(diff));
    if constexpr (kind == ScanKind::kDcFirst) {
      // A first DC scan stores the value scaled by 2^Al; refinement scans then OR in the lower
      // bits one at a time.
      block[0] = static_cast<std::int16_t>(static_cast<std::uint32_t>(c.dc_pred) << al_);
      return true;
    } else {
      block[0] = static_cast<std::int16_t>(c.dc_pred);
      const HuffmanDecoder& ac = scan_ac_[i];
      for (int k = 1; k < 64; ++k) {
        const int rs = DecodeSymbol(bits, ac);
        if (rs < 0) return false;
        // A symbol packs a zero run in its high nibble and a value size in its low one: 0x23 skips
        // two zeros and reads a 3-bit value, 0xF0 skips sixteen zeros, and any other size-0 symbol
        // ends the block.
        const int r = rs >> 4, size = rs & 15;
        if (size) {
          k += r;
          block[kNaturalOrder[k]] = static_cast<std::int16_t>(Extend(bits.Get(size), size));
        } else {
          if (r != 15) break;
          k += 15;
        }
      }
      return true;
    }
  } else if constexpr (kind == ScanKind::kDcRefine) {
    if (bits.Get(1)) block[0] = static_cast<std::int16_t>(block[0] | (1 << al_));
    return true;
  } else if constexpr (kind == ScanKind::kAcFirst) {
    // A block inside an end-of-band run gets no new coefficients in this scan.
    if (eob_run_) {
      --eob_run_;
      return true;
    }
    const HuffmanDecoder& ac = scan_ac_[i];
    for (std::uint32_t k = ss_; k <= se_; ++k) {
      const int rs = DecodeSymbol(bits, ac);
      if (rs < 0) return false;
      const int r = rs >> 4, size = rs & 15;
      if (size) {
        k += static_cast<std::uint32_t>(r);
        block[kNaturalOrder[k]] = static_cast<std::int16_t>(Extend(bits.Get(size), size) * (1 << al_));
      } else if (r == 15) {
        k += 15;
      } else {
        // An EOBn symbol gives a run of 2^r plus r extra bits, counting this block: r 2 with extra
        // bits 01 gives 5, so the next four blocks are skipped.
        eob_run_ = 1u << r;
        if (r) eob_run_ += bits.Get(r);
        --eob_run_;
        break;
      }
    }
    return true;
  } else {
    // AC refinement: new coefficients of +-1 << Al, correction bits for
    // those already nonzero.
    const int p1 = 1 << al_, m1 = -p1;
    const HuffmanDecoder& ac = scan_ac_[i];
    std::uint32_t k = ss_;
    if (eob_run_ == 0) {
      for (; k <= se_; ++k) {
        const int rs = DecodeSymbol(bits, ac);
        if (rs < 0) return false;
        int r = rs >> 4;
        int value = 0;
        if (rs & 15) {
          value = bits.Get(1) ? p1 : m1;
        } else if (r != 15) {
          eob_run_ = 1u << r;
          if (r) eob_run_ += bits.Get(r);
          break;
        }
        // Walks the band from k: each coefficient already nonzero reads a correction bit, each
        // zero one counts down the run, and the walk stops on the zero after the run, where the
        // new value is stored.
        do {
          std::int16_t& coef = block[kNaturalOrder[k]];
          if (coef != 0) {
            if (bits.Get(1) && (coef & p1) == 0) coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
          } else if (--r < 0) {
            break;
          }
          ++k;
        } while (k <= se_);
        if (value) {
          const std::uint8_t pos = kNaturalOrder[k];
          block[pos] = static_cast<std::int16_t>(value);
        }
      }
    }
    // Inside an end-of-band run only correction bits are read, for the band's coefficients that
    // are already nonzero.
    if (eob_run_ > 0) {
      for (; k <= se_; ++k) {
        std::int16_t& coef = block[kNaturalOrder[k]];
        if (coef != 0 && bits.Get(1) && (coef & p1) == 0)
          coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
      }
      --eob_run_;
    }
    return true;
  }
}

template <Engine::ScanKind kind>
QKRESULT Engine::RunScan(InputReader& in) {
  // The reader works on the available input directly; leave advances the input by the bytes the
  // reader took, including those still in its buffer.
  bits_.pos = in.Data();
  bits_.end = bits_.pos + in.Available();
  const std::uint8_t* const start = bits_.pos;
  auto leave = [&](QKRESULT result) {
    in.Advance(static_cast<std::size_t>(bits_.pos - start));
    return result;
  };
  for (;;) {
    // A row left pending by kJfifNeedOutput is flushed first, so a resumed call continues with the
    // delivery, not with decoding.
    if (row_pending_) {
      const QKRESULT flushed = FlushRow();
      if (flushed != rc::kDone) return leave(flushed);
      row_pending_ = false;
      ++mcu_row_;
      mcu_col_ = 0;
      continue;
    }
    if (mcu_row_ >= scan_mcus_y_) {
      scan_active_ = false;
      // After a sequential image's scan the image counts as written, and StartScan skips any later
      // scan.
      if (!buffered_) image_written_ = true;
      return leave(rc::kDone);
    }
    if (mcu_col_ >= scan_mcus_x_) {
      // Buffered images just move on to the next MCU row; sequential ones transform the finished
      // row and deliver it before decoding further.
      if (buffered_) {
        ++mcu_row_;
        mcu_col_ = 0;
      } else {
        TransformRow(mcu_row_);
        row_pending_ = true;
      }
      continue;
    }
    // At the end of a restart interval decoding stops so that the decoder can consume the restart
    // marker; a truncated scan has no markers left and runs on.
    if (restart_interval_ && restarts_left_ == 0 && !truncated_) return leave(rc::kJfifRestartEnd);

    // The checkpoint lets an MCU be decoded again from its start once more input arrives.
    // Interleaved scans are sequential or DC scans, whose blocks are rewritten identically from
    // the restored state, so only one-component AC scans also save their block.
    Checkpoint saved{bits_.pos, bits_, {}, eob_run_};
    for (std::uint32_t i = 0; i < scan_count_; ++i) saved.dc_pred[i] = components_[scan_index_[i]].dc_pred;
    std::int16_t* last_block = nullptr;
    bool ok = true;
    // After a bad code, or past the end of the scan's data, blocks stay empty.
    const bool empty = interval_error_ || truncated_;
    if (scan_count_ == 1) {
      // One component alone: its blocks in raster order, one per MCU.
      last_block = buffered_ ? components_[scan_index_[0]].coefficients.data() +
                                   (std::size_t{mcu_row_} * components_[scan_index_[0]].blocks_w + mcu_col_) * 64
                             : BlockAt(components_[scan_index_[0]], 0, 0, mcu_col_);
      // Sequential decoding writes only nonzero coefficients, so the block starts cleared.
      if constexpr (kind == ScanKind::kSequential) std::memset(last_block, 0, 64 * sizeof(std::int16_t));
      // AC scans change many coefficients of their one block: keep them in
      // case the block has to be decoded again with more input.
      if constexpr (kind == ScanKind::kAcFirst || kind == ScanKind::kAcRefine)
        std::memcpy(saved_block_, last_block, sizeof saved_block_);
      ok = empty || DecodeBlock<kind>(0, last_block);
    } else {
      for (std::uint32_t i = 0; i < scan_count_ && ok; ++i) {
        Component& c = components_[scan_index_[i]];
        for (std::uint32_t by = 0; by < c.v && ok; ++by)
          for (std::uint32_t bx = 0; bx < c.h && ok; ++bx) {
            std::int16_t* block = BlockAt(c, mcu_row_, by, mcu_col_ * c.h + bx);
            if constexpr (kind == ScanKind::kSequential) std::memset(block, 0, 64 * sizeof(std::int16_t));
            ok = empty || DecodeBlock<kind>(i, block);
          }
      }
    }
    // Any made-up bit used means the MCU read past the real data.
    if (bits_.UsedPadding()) {
      if (!bits_.marker) {
        // The MCU needs bytes that have not arrived: undo it and wait.
        bits_ = saved.bits;
        eob_run_ = saved.eob_run;
        for (std::uint32_t i = 0; i < scan_count_; ++i) components_[scan_index_[i]].dc_pred = saved.dc_pred[i];
        if constexpr (kind == ScanKind::kAcFirst || kind == ScanKind::kAcRefine)
          std::memcpy(last_block, saved_block_, sizeof saved_block_);
        return leave(rc::kJfifNeedInput);
      }
      // The data ran into a marker inside this MCU: what remains of it was zeros.
      bits_.buffer = 0;
      bits_.bits = bits_.pad = 0;
      ++mcu_col_;
      if (restarts_left_) --restarts_left_;
      if (!ok) {
        interval_error_ = true;
        ++data_errors_;
      }
      return leave(rc::kJfifMarker);
    }
    // No made-up bit was used: removing them lets the next Fill append real bytes after the true
    // ones.
    bits_.DropPadding();
    if (!ok) {
      // A code outside its table: the rest of this restart interval is lost.
      interval_error_ = true;
      ++data_errors_;
    }
    ++mcu_col_;
    if (restarts_left_) --restarts_left_;
  }
}

QKRESULT Engine::Decode(InputReader& in) {
  if (!scan_active_) return rc::kDone;
  switch (kind_) {
    case ScanKind::kSequential: return RunScan<ScanKind::kSequential>(in);
    case ScanKind::kDcFirst: return RunScan<ScanKind::kDcFirst>(in);
    case ScanKind::kDcRefine: return RunScan<ScanKind::kDcRefine>(in);
    case ScanKind::kAcFirst: return RunScan<ScanKind::kAcFirst>(in);
    case ScanKind::kAcRefine: return RunScan<ScanKind::kAcRefine>(in);
  }
  return rc::kJfifFailure;
}

bool Engine::RowWanted(std::uint32_t mcu_row) const {
  if (!output_) return false;
  if (output_->IsEmpty() || output_->IsLinear()) return true;
  // The MCU row spans image rows y0 to y1: with vmax 2, row 2 spans 32 to 48, or to the height if
  // that is smaller.
  const std::int64_t y0 = std::int64_t{mcu_row} * 8 * vmax_;
  const std::int64_t y1 = std::min<std::int64_t>(y0 + 8 * vmax_, height_);
  return output_->top < y1 && output_->bottom > y0 && output_->left < std::int64_t{width_} && output_->right > 0;
}

void Engine::TransformRow(std::uint32_t mcu_row) {
  const std::uint32_t nc = static_cast<std::uint32_t>(components_.size());
  const std::uint32_t y0 = mcu_row * 8 * vmax_;
  // The last MCU row may be shorter: height 50, vmax 2 and row 3 give y0 48 and 2 rows.
  const std::uint32_t rows = std::min(8 * vmax_, height_ - y0);
  // The row becomes a rectangle in image coordinates with one byte per component per pixel, so
  // that CopyDataTo can place it in the caller's rectangle; Attach also clears the view's copy
  // progress.
  row_block_.Attach(row_pixels_.data(), width_ * nc, 0, y0, width_, y0 + rows, nc);
  if (!RowWanted(mcu_row)) {
    row_block_.bottom = row_block_.top;  // nothing to deliver
    return;
  }
  for (std::uint32_t ci = 0; ci < nc; ++ci) {
    Component& c = components_[ci];
    std::uint8_t* plane = planes_.data() + plane_offset_[ci];
    const std::size_t plane_stride = std::size_t{c.blocks_w} * 8;
    // Only the blocks that hold output samples are transformed.
    const std::uint32_t used_cols = c.column_of[width_ - 1] / 8 + 1;
    for (std::uint32_t by = 0; by < c.v; ++by)
      for (std::uint32_t bx = 0; bx < used_cols; ++bx)
        InverseDct(BlockAt(c, mcu_row, by, bx), c.dequant, plane + by * 8 * plane_stride + bx * 8,
                   plane_stride);
  }
  // FlushRow interleaves the newly transformed planes once, even if delivery takes several calls.
  row_interleaved_ = false;
}

void Engine::Interleave(std::uint8_t* dest, std::size_t stride, std::uint32_t rows) const {
  const std::uint32_t nc = static_cast<std::uint32_t>(components_.size());
  // Replication by 1, 2 or 4 is a shift of x; other ratios use the column map.
  int shift[4] = {};
  bool shifts = nc == 3 || nc == 4;
  for (std::uint32_t ci = 0; ci < nc && shifts; ++ci) {
    const std::uint32_t h = components_[ci].h;
    // With hmax 2 and h 1 the shift is 1, so x 7 reads sample 3; a ratio such as 3 to 4 gives -1
    // and the column map is used.
    shift[ci] = h == hmax_ ? 0 : h * 2 == hmax_ ? 1 : h * 4 == hmax_ ? 2 : -1;
    shifts = shift[ci] >= 0;
  }
  for (std::uint32_t r = 0; r < rows; ++r) {
    std::uint8_t* out = dest + r * stride;
    if (shifts) {
      const std::uint8_t* src[4] = {};
      for (std::uint32_t ci = 0; ci < nc; ++ci) {
        const Component& c = components_[ci];
        // Each output row reads its component's plane row r * v / vmax: with v 1 and vmax 2, row 5
        // reads plane row 2.
        src[ci] = planes_.data() + plane_offset_[ci] + std::size_t{r * c.v / vmax_} * c.blocks_w * 8;
      }
      if (nc == 3 && shift[0] == 0 && shift[1] == 1 && shift[2] == 1) {
        InterleaveHalfChroma(src[0], src[1], src[2], out, width_);  // 4:2:0 and 4:2:2
      } else if (nc == 3 && shift[0] == 0 && shift[1] == 0 && shift[2] == 0) {
        InterleaveFull(src, out, width_);
      } else if (nc == 3) {
        for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
          out[0] = src[0][x >> shift[0]];
          out[1] = src[1][x >> shift[1]];
          out[2] = src[2][x >> shift[2]];
        }
      } else {
        for (std::uint32_t x = 0; x < width_; ++x, out += 4) {
          out[0] = src[0][x >> shift[0]];
          out[1] = src[1][x >> shift[1]];
          out[2] = src[2][x >> shift[2]];
          out[3] = src[3][x >> shift[3]];
        }
      }
      continue;
    }
    for (std::uint32_t ci = 0; ci < nc; ++ci) {
      const Component& c = components_[ci];
      const std::uint8_t* src =
          planes_.data() + plane_offset_[ci] + std::size_t{r * c.v / vmax_} * c.blocks_w * 8;
      const std::uint32_t* column = c.column_of.data();
      if (nc == 1) {
        std::memcpy(out, src, width_);
      } else if (c.h == hmax_) {
        for (std::uint32_t x = 0; x < width_; ++x) out[x * nc + ci] = src[x];
      } else {
        for (std::uint32_t x = 0; x < width_; ++x) out[x * nc + ci] = src[column[x]];
      }
    }
  }
}

QKRESULT Engine::FlushRow() {
  // Without an output a transformed row is dropped.
  if (!output_) return rc::kDone;
  row_block_.data = row_pixels_.data();  // the view follows copies of the engine
  if (!row_interleaved_) {
    const std::size_t stride = row_block_.stride;
    const std::uint32_t rows = static_cast<std::uint32_t>(row_block_.bottom - row_block_.top);
    const std::size_t bytes = stride * rows;
    // The direct path is taken only for a row not yet partly delivered, and only when the whole
    // row fits the linear buffer's free space.
    if (output_->IsLinear() && !output_->IsEmpty() && row_block_.active_row == 0 && row_block_.active_offset == 0 &&
        output_->linear_capacity - std::min(output_->linear_fill, output_->linear_capacity) >= bytes) {
      // The whole row fits the caller's buffer: interleave straight into it.
      Interleave(output_->data + output_->linear_fill, stride, rows);
      output_->linear_fill += static_cast<std::uint32_t>(bytes);
      // Marks the row as completely delivered; the next TransformRow's Attach clears this.
      row_block_.active_row = rows;
      return rc::kDone;
    }
    Interleave(row_pixels_.data(), stride, rows);
    row_interleaved_ = true;
  }
  // When the output is full, CopyDataTo returns kJfifNeedOutput and the row stays pending; the
  // next call copies on from the view's saved position.
  return row_block_.CopyDataTo(*output_);
}

QKRESULT Engine::Finish() {
  // Only buffered images not yet written have rows to produce. Every MCU row from finish_row_ on
  // is transformed and flushed, and finish_row_ and row_pending_ let a call cut short by a full
  // output resume.
  if (!has_frame_ || !buffered_ || !layout_fixed_ || image_written_) return rc::kDone;
  for (;;) {
    if (row_pending_) {
      const QKRESULT flushed = FlushRow();
      if (flushed != rc::kDone) return flushed;
      row_pending_ = false;
      ++finish_row_;
      continue;
    }
    if (finish_row_ >= mcus_y_) {
      image_written_ = true;
      return rc::kDone;
    }
    TransformRow(finish_row_);
    row_pending_ = true;
  }
}

}  // namespace pdfcodecs::jfif
