// Decoding side of QKCCITTCodec: T.4 one-dimensional rows (K = 0), mixed
// rows with a tag bit (K > 0) and T.6 two-dimensional rows (K < 0). Codes
// are read one bit at a time through the code trees so that any code can be
// interrupted at a buffer boundary. Nothing in the data is an error:
// invalid codes are skipped, over-long rows are cut at the width and a row
// cut short by an EOL is completed to the width.
#include <algorithm>

#include "fax/ccitt_code_tree.h"
#include "fax/ccitt_codes.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/result_codes.h"

using pdfcodecs::fax::CodeLookup;
using pdfcodecs::fax::CodeLookupTable;
using pdfcodecs::fax::CodeTree;
using pdfcodecs::fax::CodeTreeKind;
using pdfcodecs::fax::CodeTreeNode;
using pdfcodecs::fax::kEolValue;
using pdfcodecs::fax::kInnerNode;
using pdfcodecs::fax::kModeHorizontal;
using pdfcodecs::fax::kModePass;
using pdfcodecs::fax::kModeV0;
using pdfcodecs::fax::kShortEolValue;

namespace {
constexpr std::uint32_t kGoOn = 0xFFFFFFFFu;
constexpr std::uint8_t kWhiteTree = static_cast<std::uint8_t>(CodeTreeKind::kWhite);
constexpr std::uint8_t kBlackTree = static_cast<std::uint8_t>(CodeTreeKind::kBlack);
constexpr std::uint8_t kModeTree = static_cast<std::uint8_t>(CodeTreeKind::kMode);
}  // namespace

std::uint32_t QKCCITTCodec::PreDecode() {
  if (std::uint32_t failure = ResetBlock()) return failure;
  // A block begins like the gap between two rows: no padding yet, the EOL
  // search (unless switched off) and, with K > 0, the first tag bit.
  state_ = kCcittDecodedAlign;
  return static_cast<std::uint32_t>(pdfcodecs::rc::kDone);
}

std::uint32_t QKCCITTCodec::Decode() {
  if (!Usable()) return kEndOfBlock;
  if (std::uint32_t answer = RestoreCommand()) return answer;
  return RunDecoder();
}

std::uint32_t QKCCITTCodec::FinishBlock(int toByte) {
  std::uint32_t answer;
  do answer = Decode();
  while (answer == kRowDone);
  if (answer == kEndOfBlock && toByte) src_.AlignBitsMax();
  return answer;
}

bool QKCCITTCodec::LookupCode(std::int32_t& value) {
  const auto kind = static_cast<CodeTreeKind>(tree_);
  static const CodeLookup* const tables[3] = {CodeLookupTable(CodeTreeKind::kWhite),
                                              CodeLookupTable(CodeTreeKind::kBlack),
                                              CodeLookupTable(CodeTreeKind::kMode)};
  std::uint32_t window;
  if (node_ == 0 && src_.PeekSixteen(window)) {
    // Away from the buffer's end, short codes are looked up whole; the
    // table holds exactly what the walk below would find.
    const CodeLookup& hit = tables[tree_][window >> (16 - pdfcodecs::fax::kLookupBits)];
    if (hit.length) {
      src_.Advance(hit.length);
      value = hit.value;
      eol_count_ = 0;
      return true;
    }
  }
  const CodeTreeNode* tree = CodeTree(kind);
  for (;;) {
    const std::uint32_t bit = src_.ReadOneBit();
    if (bit > 1) return false;  // the node is kept for the next buffer
    const std::uint16_t next = tree[node_].next[bit];
    if (next == 0) {
      // Dead end: drop the bits of this code and start again at the root.
      node_ = 0;
      pending_run_ = 0;
      continue;
    }
    if (tree[next].value == kInnerNode) {
      node_ = next;
      continue;
    }
    node_ = 0;
    value = tree[next].value;
    if (value != kEolValue && value != kShortEolValue) eol_count_ = 0;
    return true;
  }
}

// Appends the end of a run. A row whose list is full (only hostile data
// with empty runs gets there) is completed to the width.
bool QKCCITTCodec::AppendChange(std::uint32_t position, bool may_complete) {
  if (position > width_ || current_.Size() + 4 >= current_.Capacity()) position = width_;
  current_.Push(position);
  a0_ = position;
  colour_ ^= 1;
  if (position < width_ || !may_complete) return false;
  current_.Push(width_);  // closing empty run
  row_complete_ = true;
  return true;
}

void QKCCITTCodec::CloseRow() {
  if (a0_ < width_ || !row_complete_) AppendChange(width_);
}

QKCCITTCodec::RowEnd QKCCITTCodec::Decode1DRow() {
  for (;;) {
    std::int32_t value;
    if (!LookupCode(value)) return RowEnd::kNeedInput;
    if (value < 0) return RowEnd::kEol;
    if (value >= 64) {  // make-up code: the same colour goes on
      pending_run_ = std::min(pending_run_ + static_cast<std::uint32_t>(value), width_);
      continue;
    }
    const std::uint64_t end = std::uint64_t{a0_} + pending_run_ + static_cast<std::uint32_t>(value);
    pending_run_ = 0;
    if (AppendChange(static_cast<std::uint32_t>(std::min<std::uint64_t>(end, width_)))) return RowEnd::kComplete;
    tree_ = colour_ ? kWhiteTree : kBlackTree;
  }
}

// b1: the first changing element of the reference row right of a0 (at or
// after the first pixel at the row start) whose colour is opposite to a0's;
// b2 the next one.
void QKCCITTCodec::FindB1B2(std::uint32_t& b1, std::uint32_t& b2) {
  FindChanges(reference_, reference_index_, b1, b2);
}

QKCCITTCodec::RowEnd QKCCITTCodec::Decode2DRow() {
  for (;;) {
    std::int32_t value;
    if (!LookupCode(value)) return RowEnd::kNeedInput;
    if (value < 0) return RowEnd::kEol;
    if (horizontal_left_ > 0) {
      if (value >= 64) {
        pending_run_ = std::min(pending_run_ + static_cast<std::uint32_t>(value), width_);
        continue;
      }
      std::uint64_t start = a0_;
      // The first run of the pair counts from a0 as moved by pass codes.
      if (horizontal_left_ == 2 && !at_row_start_) start = origin_;
      const std::uint64_t end = start + pending_run_ + static_cast<std::uint32_t>(value);
      pending_run_ = 0;
      // Only the second run of the pair may complete the row.
      const bool first = horizontal_left_ == 2;
      AppendChange(static_cast<std::uint32_t>(std::min<std::uint64_t>(end, width_)), !first);
      if (--horizontal_left_ == 1) {
        tree_ = colour_ ? kWhiteTree : kBlackTree;
        continue;
      }
      horizontal_left_ = 0;
      origin_ = a0_;
      at_row_start_ = false;
      tree_ = kModeTree;
      if (a0_ >= width_) {
        if (!row_complete_) AppendChange(width_);
        return RowEnd::kComplete;
      }
      continue;
    }
    std::uint32_t b1, b2;
    FindB1B2(b1, b2);
    if (value == kModePass) {
      if (b2 >= width_) {
        AppendChange(width_);
        return RowEnd::kComplete;
      }
      origin_ = b2;
      at_row_start_ = false;
    } else if (value == kModeHorizontal) {
      horizontal_left_ = 2;
      pending_run_ = 0;
      tree_ = colour_ ? kWhiteTree : kBlackTree;
    } else {
      // Vertical: a1 = b1 + offset, never left of a0.
      const std::int64_t offset = value - kModeV0;
      std::int64_t a1 = static_cast<std::int64_t>(b1) + offset;
      const std::int64_t lowest = at_row_start_ ? a0_ : origin_;
      a1 = std::clamp<std::int64_t>(a1, lowest, width_);
      at_row_start_ = false;
      const bool complete = AppendChange(static_cast<std::uint32_t>(a1));
      origin_ = a0_;
      if (complete) return RowEnd::kComplete;
    }
  }
}

void QKCCITTCodec::StartRow() {
  // A row that was finished becomes the reference of the next one.
  if (IsFlag(kCcittTwoDimensional) && row_complete_) current_.Swap(reference_);
  current_.Clear();
  ResetRowPosition();
  tree_ = (!IsFlag(kCcittTwoDimensional) || row_is_1d_) ? kWhiteTree : kModeTree;
}

// An EOL has been read in a row. Returns Decode's answer, or kGoOn.
std::uint32_t QKCCITTCodec::OnEol() {
  const bool two_d = IsFlag(kCcittTwoDimensional) != 0;
  const bool k_positive = two_d && IsFlag(kCcittKPositive);
  const bool row_empty = a0_ == 0 && current_.Size() == 0;
  ++eol_count_;
  if (two_d && first_row_ && row_empty && IsFlag(kCcittNoEolSearch)) {
    // The data turns out to carry EOLs: search for them between rows from
    // now on, and read the tag bit that follows this one.
    SetFlags(0, kCcittNoEolSearch);
    state_ = kCcittTagBit;
    return kGoOn;
  }
  // T.6's EOFB is two EOLs; T.4's RTC (six) is recognised at the fifth.
  const std::uint32_t end_count = two_d && !k_positive ? 2 : 5;
  if (eol_count_ >= end_count) {
    state_ = two_d ? kCcittEndOfBlock2D : kCcittEndOfBlock1D;
    return kEndOfBlock;
  }
  if (row_empty) {
    // An EOL before the row: skip it (with K > 0 its tag bit follows).
    state_ = k_positive ? kCcittTagBit : kCcittStartRow;
    return kGoOn;
  }
  horizontal_left_ = 0;
  CloseRow();
  eol_consumed_ = true;
  state_ = kCcittRowComplete;
  return kGoOn;
}

std::uint32_t QKCCITTCodec::FlushRowRun() {
  const std::uint32_t white = PixelBit(true);
  // Usually the whole row fits in the output: write it in one pass.
  if (run_index_ == 0 && current_.Size() > 0 &&
      dst_.WriteAlternatingRuns(current_.Data(), current_.Size(), width_, white)) {
    run_index_ = current_.Size();
    return 0;
  }
  while (run_index_ < current_.Size()) {
    const std::uint32_t end = std::min(current_[run_index_], width_);
    const std::uint32_t start = run_index_ ? std::min(current_[run_index_ - 1], width_) : 0;
    const std::uint32_t length = end > start ? end - start : 0;
    const std::uint32_t bit = (run_index_ & 1) ? white ^ 1 : white;
    ++run_index_;
    const std::uint32_t done = dst_.WriteMultiBits(bit, length);
    if (done < length) {
      SetCommandContinue(kCcittWriteRun, length - done, bit);
      return kOutputFull;
    }
  }
  return 0;
}

std::uint32_t QKCCITTCodec::RunDecoder() {
  const bool two_d = IsFlag(kCcittTwoDimensional) != 0;
  for (;;) {
    switch (state_) {
      case kCcittDecodeRow: {
        const RowEnd end = (!two_d || row_is_1d_) ? Decode1DRow() : Decode2DRow();
        if (end == RowEnd::kNeedInput) return kNeedInput;
        state_ = end == RowEnd::kComplete ? kCcittRowComplete : kCcittEolRead;
        break;
      }
      case kCcittSourceUsed:
        state_ = kCcittDecodeRow;
        break;
      case kCcittEndOfBlock1D:
      case kCcittEndOfBlock2D:
        return kEndOfBlock;
      case kCcittEolRead:
        if (std::uint32_t answer = OnEol(); answer != kGoOn) return answer;
        break;
      case kCcittRowComplete:
        run_index_ = 0;
        state_ = kCcittWritingRow;
        [[fallthrough]];
      case kCcittWritingRow:
        if (FlushRowRun()) return kOutputFull;
        first_row_ = false;
        row_written_ = true;
        state_ = kCcittRowWritten;
        [[fallthrough]];
      case kCcittRowWritten:
        state_ = kCcittEncodedAlign;
        // The fill bits stand before an EOL; after one consumed by the row
        // the next row follows at once.
        if (!eol_consumed_) {
          const std::uint32_t gap = EncodedGap(SourceBitPosition());
          const std::uint32_t skipped = src_.SkipBits(gap);
          if (skipped < gap) {
            state_ = kCcittDecodedAlign;
            SetCommandContinue(kCcittSkipSource, gap - skipped, 0);
            return kNeedInput;
          }
        }
        [[fallthrough]];
      case kCcittEncodedAlign:
        state_ = kCcittDecodedAlign;
        [[fallthrough]];
      case kCcittDecodedAlign: {
        if (row_written_) {
          row_written_ = false;
          if (IsFlag(kCcittRowMode)) return kRowDone;
          const std::uint32_t pad = DecodedPadBits();
          const std::uint32_t done = dst_.WriteMultiBits(colour_, pad);
          if (done < pad) {
            SetCommandContinue(kCcittWriteRun, pad - done, colour_);
            return kOutputFull;
          }
        }
        if (!IsFlag(kCcittNoEolSearch) && !eol_consumed_) {
          // Skip anything up to eleven or more 0 bits and the 1 after them.
          for (;;) {
            const std::uint32_t zeros = src_.SkipSpecBits(0, 0xFFFFFFFFu);
            zero_count_ = std::min<std::uint32_t>(zero_count_ + zeros, 0xFFFF);
            if (src_.ReadOneBit() > 1) return kNeedInput;
            const bool found = zero_count_ >= 11;
            zero_count_ = 0;
            if (found) break;
          }
          eol_count_ = 1;
        }
        eol_consumed_ = false;
        state_ = kCcittTagBit;
        break;
      }
      case kCcittTagBit:
        if (two_d && IsFlag(kCcittKPositive)) {
          const std::uint32_t tag = src_.ReadOneBit();
          if (tag > 1) return kNeedInput;
          row_is_1d_ = tag == 1;
        }
        state_ = kCcittStartRow;
        [[fallthrough]];
      case kCcittStartRow:
        StartRow();
        state_ = kCcittDecodeRow;
        break;
    }
  }
}
