// Encoding side of QKCCITTCodec: scans packed pixel rows from the source
// into changing positions and writes T.4 one-dimensional rows (K >= 0; with
// K > 0 every row is one-dimensional, tagged as such) or T.6
// two-dimensional rows (K < 0). Every code write may be cut by a full
// destination; the rest becomes a pending step and the state has already
// moved on, so the next call resumes exactly there.
#include <algorithm>

#include "fax/ccitt_codes.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/result_codes.h"

using pdfcodecs::fax::kBlackCodes;
using pdfcodecs::fax::kHorizontalIndex;
using pdfcodecs::fax::kModeCodes;
using pdfcodecs::fax::kPassIndex;
using pdfcodecs::fax::kWhiteCodes;
using pdfcodecs::fax::T4Code;

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

enum EncoderState : std::uint32_t {
  kScanRow = 0,
  kCode1D = 1,
  kChooseMode = 2,
  kFirstHorizontalRun = 4,
  kSecondHorizontalRun = 5,
  kReturnAfterRow = 7,  // row mode: the row's last write was cut
  kStartRow = 8,
  kEndRow = 9,
  kEndOfBlockCodes = 10,
  kFinished = 11,
};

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

std::uint32_t QKCCITTCodec::EncodeFax() {
  const bool two_d = IsFlag(kCcittTwoDimensional) && !IsFlag(kCcittKPositive);
  const bool k_positive = IsFlag(kCcittTwoDimensional) && IsFlag(kCcittKPositive);
  for (;;) {
    switch (encoder_state_) {
      case kStartRow: {
        if (rows_done_ >= height_) {
          encoder_state_ = IsFlag(kCcittEndOfBlock) ? kEndOfBlockCodes : kFinished;
          run_to_write_ = two_d ? 2 : 5;
          break;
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
        if (k_positive) {
          value = value << 1 | 1;
          count += 1;
        }
        if (count && !PutBits(value, count)) return kOutputFull;
        break;
      }
      case kScanRow: {
        if (!BuildRowRun()) return kNeedInput;
        ResetRowPosition();  // coding walks the row from its start
        run_to_write_ = kNone;
        encoder_state_ = two_d ? kChooseMode : kCode1D;
        // Skip the source row's padding.
        const std::uint32_t pad = DecodedPadBits();
        const std::uint32_t skipped = src_.SkipBits(pad);
        if (skipped < pad) {
          SetCommandContinue(kCcittSkipSource, pad - skipped, 0);
          return kNeedInput;
        }
        break;
      }
      case kCode1D:
        while (run_to_write_ != kNone || run_index_ < current_.Size()) {
          if (run_to_write_ == kNone) {
            colour_ = (run_index_ & 1) ? 0 : 1;
            run_to_write_ = RowRunLength(run_index_++);
          }
          if (!PutRunCodes(colour_ != 0)) return kOutputFull;
        }
        encoder_state_ = kEndRow;
        break;
      case kChooseMode:
        if (!at_row_start_ && origin_ >= width_) {
          encoder_state_ = kEndRow;
          break;
        }
        ChooseMode();
        if (pending_kind_ != kCcittNoStep) return kOutputFull;
        break;
      case kFirstHorizontalRun:
        if (!PutRunCodes(horizontal_white_)) return kOutputFull;
        run_to_write_ = second_run_;
        second_run_ = kNone;
        encoder_state_ = kSecondHorizontalRun;
        break;
      case kSecondHorizontalRun:
        if (!PutRunCodes(!horizontal_white_)) return kOutputFull;
        encoder_state_ = kChooseMode;
        break;
      case kEndRow: {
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
        break;
      }
      case kReturnAfterRow:
        encoder_state_ = kStartRow;
        return kNeedInput;
      case kEndOfBlockCodes: {
        // EOFB (two EOLs) for K < 0, otherwise five EOLs, tagged with K > 0.
        const std::uint32_t value = k_positive ? 3 : 1;
        const std::uint32_t count = k_positive ? 13 : 12;
        while (run_to_write_ > 0 && run_to_write_ != kNone) {
          --run_to_write_;
          if (!PutBits(value, count)) return kOutputFull;
        }
        encoder_state_ = kFinished;
        return 0;
      }
      case kFinished:
      default:
        return 0;
    }
  }
}
