// Encoding side of QKCCITTCodec: scans packed pixel rows from the source
// into changing positions and writes T.4 one-dimensional rows (K >= 0; with
// K > 0 every row is one-dimensional, tagged as such) or T.6
// two-dimensional rows (K < 0). Every code write may be cut by a full
// destination; the rest becomes a pending step and the state has already
// moved on, so the next call resumes exactly there.
#include <algorithm>

#include "fax/ccitt_codes.h"
#include "fax/ccitt_encoder_state.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/result_codes.h"

using pdfcodecs::fax::kBlackCodes;
using pdfcodecs::fax::kHorizontalIndex;
using pdfcodecs::fax::kModeCodes;
using pdfcodecs::fax::kPassIndex;
using pdfcodecs::fax::kWhiteCodes;
using pdfcodecs::fax::T4Code;
using namespace pdfcodecs::fax::encoder;

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint32_t kGoOn = 0xFFFFFFFFu;  // a step's answer: run the next state

}  // namespace

std::uint32_t QKCCITTCodec::PreEncode() {
  if (std::uint32_t failure = ResetBlock()) return failure;
  encoder_state_ = kStartRow;
  scan_position_ = 0;
  run_to_write_ = kNone;
  second_run_ = kNone;
  return static_cast<std::uint32_t>(pdfcodecs::rc::kDone);
}

std::uint32_t QKCCITTCodec::Encode() {
  if (!Usable()) return 0;
  if (std::uint32_t answer = RestoreCommand()) return answer;
  return EncodeFax();
}

std::uint32_t QKCCITTCodec::RowRunLength(std::uint32_t index) const {
  const std::uint32_t start = index ? current_[index - 1] : 0;
  return current_[index] - start;
}

// Counts the source row's runs into the current list, resumable at any bit.
bool QKCCITTCodec::BuildRowRun() {
  while (scan_position_ < width_) {
    const std::uint32_t bit = PixelBit(colour_ != 0);
    scan_position_ += src_.SkipSpecBits(static_cast<int>(bit), width_ - scan_position_);
    if (scan_position_ >= width_) break;
    if (src_.IsEmpty()) return false;  // the run may go on in the next buffer
    current_.Push(scan_position_);
    colour_ ^= 1;
  }
  current_.Push(width_);
  return true;
}

// Writes the codes of run_to_write_ in one colour: make-up codes of 2560
// while 2624 or more is left, one make-up code for a multiple of 64, then
// the terminating code. false when the destination filled up.
bool QKCCITTCodec::PutRunCodes(bool white) {
  const auto& table = white ? kWhiteCodes : kBlackCodes;
  while (run_to_write_ != kNone) {
    const std::uint32_t run = run_to_write_;
    const T4Code* code;
    if (run >= 2624) {
      code = &table[63 + 2560 / 64];
      run_to_write_ = run - 2560;
    } else if (run >= 64) {
      code = &table[63 + run / 64];
      run_to_write_ = run % 64;
    } else {
      code = &table[run];
      run_to_write_ = kNone;
    }
    if (!PutBits(code->bits, code->length)) return false;
  }
  return true;
}

// One step of T.4 two-dimensional coding: pass, vertical or horizontal.
// Moves a0 (origin_) and writes the mode code; a horizontal pair's runs are
// left in run_to_write_ and second_run_.
void QKCCITTCodec::ChooseMode() {
  // a1, a2 on the coding row, found like b1, b2 on the reference row.
  std::uint32_t a1, a2, b1, b2;
  FindChanges(current_, run_index_, a1, a2);
  FindB1B2(b1, b2);

  const std::uint32_t a0 = at_row_start_ ? 0 : origin_;
  int index;
  const std::int64_t offset = static_cast<std::int64_t>(b1) - a1;
  if (b2 < a1) {
    index = kPassIndex;
    origin_ = b2;
  } else if (offset >= -3 && offset <= 3 && !(b2 >= width_ && (b1 != a1 || b2 != a2))) {
    index = static_cast<int>(offset + 5);
    origin_ = a1;
    colour_ ^= 1;
  } else {
    index = kHorizontalIndex;
    horizontal_white_ = colour_ != 0;
    run_to_write_ = a1 - a0;
    second_run_ = a2 - a1;
    origin_ = a2;
    encoder_state_ = kFirstHorizontalRun;
  }
  at_row_start_ = false;
  const T4Code& code = kModeCodes[index];
  PutBits(code.bits, code.length);
}

// Each step below runs one encoder state and moves encoder_state_ on; it
// returns Encode's answer, or kGoOn when the next state may run at once.
std::uint32_t QKCCITTCodec::EncodeFax() {
  for (;;) {
    std::uint32_t answer;
    switch (encoder_state_) {
      case kStartRow: answer = EncodeStartRow(); break;
      case kScanRow: answer = EncodeScanRow(); break;
      case kCode1D: answer = EncodeRow1D(); break;
      case kChooseMode: answer = EncodeModeStep(); break;
      case kFirstHorizontalRun: answer = EncodeHorizontalRun(true); break;
      case kSecondHorizontalRun: answer = EncodeHorizontalRun(false); break;
      case kEndRow: answer = EncodeEndRow(); break;
      case kReturnAfterRow:
        encoder_state_ = kStartRow;
        return kNeedInput;
      case kEndOfBlockCodes: answer = EncodeEndOfBlock(); break;
      case kFinished:
      default:
        return 0;
    }
    if (answer != kGoOn) return answer;
  }
}

// T.6 two-dimensional rows (K < 0)?
bool QKCCITTCodec::EncodesTwoD() const { return IsFlag(kCcittTwoDimensional) && !IsFlag(kCcittKPositive); }

// K > 0: every row is tagged.
bool QKCCITTCodec::EncodesKPositive() const { return IsFlag(kCcittTwoDimensional) && IsFlag(kCcittKPositive); }

std::uint32_t QKCCITTCodec::EncodeStartRow() {
  const bool two_d = EncodesTwoD();
  if (rows_done_ >= height_) {
    encoder_state_ = IsFlag(kCcittEndOfBlock) ? kEndOfBlockCodes : kFinished;
    run_to_write_ = two_d ? 2 : 5;
    return kGoOn;
  }
  if (two_d) current_.Swap(reference_);
  current_.Clear();
  scan_position_ = 0;
  colour_ = 1;
  encoder_state_ = kScanRow;
  // Fill bits, then the EOL; with K > 0 a tag bit (1: one-dimensional)
  // follows, with or without the EOL, as decoders read one per row.
  const std::uint32_t gap = EncodedGap(DestinationBitPosition());
  std::uint32_t value = 0;
  std::uint32_t count = gap;
  if (IsFlag(kCcittEndOfLine | kCcittEolEveryRow)) {
    value = 1;
    count += 12;
  }
  if (EncodesKPositive()) {
    value = value << 1 | 1;
    count += 1;
  }
  if (count && !PutBits(value, count)) return kOutputFull;
  return kGoOn;
}

std::uint32_t QKCCITTCodec::EncodeScanRow() {
  if (!BuildRowRun()) return kNeedInput;
  ResetRowPosition();  // coding walks the row from its start
  run_to_write_ = kNone;
  encoder_state_ = EncodesTwoD() ? kChooseMode : kCode1D;
  // Skip the source row's padding.
  const std::uint32_t pad = DecodedPadBits();
  const std::uint32_t skipped = src_.SkipBits(pad);
  if (skipped < pad) {
    SetCommandContinue(kCcittSkipSource, pad - skipped, 0);
    return kNeedInput;
  }
  return kGoOn;
}

std::uint32_t QKCCITTCodec::EncodeRow1D() {
  while (run_to_write_ != kNone || run_index_ < current_.Size()) {
    if (run_to_write_ == kNone) {
      colour_ = (run_index_ & 1) ? 0 : 1;
      run_to_write_ = RowRunLength(run_index_++);
    }
    if (!PutRunCodes(colour_ != 0)) return kOutputFull;
  }
  encoder_state_ = kEndRow;
  return kGoOn;
}

std::uint32_t QKCCITTCodec::EncodeModeStep() {
  if (!at_row_start_ && origin_ >= width_) {
    encoder_state_ = kEndRow;
    return kGoOn;
  }
  ChooseMode();
  return pending_kind_ != kCcittNoStep ? kOutputFull : kGoOn;
}

// The runs of a horizontal pair: the first in horizontal_white_'s colour.
std::uint32_t QKCCITTCodec::EncodeHorizontalRun(bool first) {
  if (!PutRunCodes(first ? horizontal_white_ : !horizontal_white_)) return kOutputFull;
  if (first) {
    run_to_write_ = second_run_;
    second_run_ = kNone;
    encoder_state_ = kSecondHorizontalRun;
  } else {
    encoder_state_ = kChooseMode;
  }
  return kGoOn;
}

std::uint32_t QKCCITTCodec::EncodeEndRow() {
  ++rows_done_;
  const bool last = rows_done_ >= height_;
  encoder_state_ = kStartRow;
  const bool row_mode = IsFlag(kCcittRowMode) && !last;
  if (row_mode) encoder_state_ = kReturnAfterRow;
  const std::uint32_t gap =
      IsFlag(kCcittEncodedAlign8 | kCcittEncodedAlign16 | kCcittEncodedAlign32) ? EncodedGap(DestinationBitPosition()) : 0;
  if (gap && !PutBits(0, gap)) return kOutputFull;
  if (row_mode) {
    encoder_state_ = kStartRow;
    return kNeedInput;
  }
  return kGoOn;
}

// EOFB (two EOLs) for K < 0, otherwise five EOLs, tagged with K > 0.
std::uint32_t QKCCITTCodec::EncodeEndOfBlock() {
  const bool k_positive = EncodesKPositive();
  const std::uint32_t value = k_positive ? 3 : 1;
  const std::uint32_t count = k_positive ? 13 : 12;
  while (run_to_write_ > 0 && run_to_write_ != kNone) {
    --run_to_write_;
    if (!PutBits(value, count)) return kOutputFull;
  }
  encoder_state_ = kFinished;
  return 0;
}
