// The parts of QKCCITTCodec both directions share: set-up, buffers, the
// pending-step mechanism and alignment.
#include "pdfcodecs/fax/ccitt_codec.h"

#include "fax/ccitt_encoder_state.h"
#include "pdfcodecs/result_codes.h"

namespace {
// Run lists start with this much room; SetSize reserves width + kSpareRuns before a block is
// coded.
constexpr std::uint32_t kInitialRuns = 128;
// Room beyond the width: a closing entry and lookups past the row's end.
constexpr std::uint32_t kSpareRuns = 8;
}  // namespace

// Both run lists get their initial room, and the encoder starts in its finished state.
QKCCITTCodec::QKCCITTCodec()
    : current_(kInitialRuns), reference_(kInitialRuns), encoder_state_(pdfcodecs::fax::encoder::kFinished) {}

QKCCITTCodec::~QKCCITTCodec() = default;

// The lists start empty and the assignment then copies every field, the lists included.
QKCCITTCodec::QKCCITTCodec(const QKCCITTCodec& other) : current_(0), reference_(0) { *this = other; }

QKCCITTCodec& QKCCITTCodec::operator=(const QKCCITTCodec& other) {
  if (this == &other) return *this;
  flags_ = other.flags_;
  state_ = other.state_;
  width_ = other.width_;
  height_ = other.height_;
  rows_done_ = other.rows_done_;
  pending_kind_ = other.pending_kind_;
  pending_count_ = other.pending_count_;
  pending_value_ = other.pending_value_;
  row_stride_ = other.row_stride_;
  current_ = other.current_;
  run_index_ = other.run_index_;
  a0_ = other.a0_;
  reference_ = other.reference_;
  reference_index_ = other.reference_index_;
  origin_ = other.origin_;
  at_row_start_ = other.at_row_start_;
  horizontal_left_ = other.horizontal_left_;
  row_is_1d_ = other.row_is_1d_;
  first_row_ = other.first_row_;
  row_written_ = other.row_written_;
  row_complete_ = other.row_complete_;
  eol_consumed_ = other.eol_consumed_;
  zero_count_ = other.zero_count_;
  earlier_source_bytes_ = other.earlier_source_bytes_;
  earlier_destination_bytes_ = other.earlier_destination_bytes_;
  colour_ = other.colour_;
  eol_count_ = other.eol_count_;
  pending_run_ = other.pending_run_;
  tree_ = other.tree_;
  node_ = other.node_;
  src_ = other.src_;
  dst_ = other.dst_;
  encoder_state_ = other.encoder_state_;
  scan_position_ = other.scan_position_;
  run_to_write_ = other.run_to_write_;
  second_run_ = other.second_run_;
  horizontal_white_ = other.horizontal_white_;
  // A list that could not be copied leaves the copy unusable, not sharing.
  if (current_.Capacity() < other.current_.Capacity() || reference_.Capacity() < other.reference_.Capacity())
    width_ = 0;
  return *this;
}

// SetFlags takes the bits to set, then the bits to clear. K < 0 sets two-dimensional and clears
// K-positive. K = 0 sets K-positive and clears two-dimensional. K > 0 sets both.
void QKCCITTCodec::SetPDFnK(int K) {
  if (K < 0) SetFlags(kCcittTwoDimensional, kCcittKPositive);
  else if (K == 0) SetFlags(kCcittKPositive, kCcittTwoDimensional);
  else SetFlags(kCcittTwoDimensional | kCcittKPositive, 0);
}

// Any K > 0 reads back as 1, and any stored K-positive bit is ignored while two-dimensional is
// clear.
int QKCCITTCodec::GetPDFnK() const {
  if (!IsFlag(kCcittTwoDimensional)) return 0;
  return IsFlag(kCcittKPositive) ? 1 : -1;
}

// A width of 0 or above kCcittMaxWidth, or a failed reservation, leaves width_ at 0, and
// ResetBlock then refuses with kInvalidArgument.
std::uint32_t QKCCITTCodec::SetSize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || width > kCcittMaxWidth) {
    width_ = 0;
    return static_cast<std::uint32_t>(pdfcodecs::rc::kInvalidArgument);
  }
  if (!current_.Reserve(width + kSpareRuns) || !reference_.Reserve(width + kSpareRuns)) {
    width_ = 0;
    return static_cast<std::uint32_t>(pdfcodecs::rc::kOutOfMemory);
  }
  width_ = width;
  height_ = height;
  rows_done_ = 0;
  // Example: width 10 gives 2 bytes, which 16-bit padding keeps at 2 and 32-bit padding raises to
  // 4. 32-bit padding is tested first, so it wins when both flags are set.
  std::uint32_t stride = (width + 7) / 8;
  if (IsFlag(kCcittDecodedPad32)) stride = (stride + 3) & ~3u;
  else if (IsFlag(kCcittDecodedPad16)) stride = (stride + 1) & ~1u;
  row_stride_ = stride;
  return static_cast<std::uint32_t>(pdfcodecs::rc::kDone);
}

void QKCCITTCodec::SetSrcBuffer(unsigned char* buffer, std::uint32_t size) {
  // Encoded alignment counts bits from the block start, over all buffers.
  src_.AlignBitsMin();
  // Adds the bytes the outgoing buffer used, at most its size.
  earlier_source_bytes_ += src_.BytePos() < src_.Size() ? src_.BytePos() : src_.Size();
  src_.SetBuffer(buffer, size);
}

void QKCCITTCodec::SetDstBuffer(unsigned char* buffer, std::uint32_t size) {
  dst_.AlignBitsMin();
  // Same bookkeeping for the output side, which feeds DestinationBitPosition.
  earlier_destination_bytes_ += dst_.BytePos() < dst_.Size() ? dst_.BytePos() : dst_.Size();
  dst_.SetBuffer(buffer, size);
}

std::uint32_t QKCCITTCodec::ResetBlock() {
  // A missing allocation is reported before a missing size.
  if (!Allocated()) return static_cast<std::uint32_t>(pdfcodecs::rc::kOutOfMemory);
  if (width_ == 0) return static_cast<std::uint32_t>(pdfcodecs::rc::kInvalidArgument);
  pending_kind_ = kCcittNoStep;
  pending_count_ = 0;
  zero_count_ = 0;
  eol_count_ = 0;
  src_.AlignBitsMin();
  dst_.AlignBitsMin();
  // Bytes already behind the current buffers' positions belong to no block.
  earlier_source_bytes_ = 0 - static_cast<std::uint64_t>(src_.BytePos());
  earlier_destination_bytes_ = 0 - static_cast<std::uint64_t>(dst_.BytePos());
  ResetRowPosition();
  tree_ = 0;
  first_row_ = true;
  row_written_ = false;
  eol_consumed_ = false;
  rows_done_ = 0;
  current_.Clear();
  reference_.Clear();
  if (IsFlag(kCcittTwoDimensional)) {
    // The imaginary row before the first is all white.
    current_.Push(width_);
    reference_.Push(width_);
  }
  // True for K >= 0. With K > 0 the tag bit read before each row overrides it, and with K < 0
  // every row is two-dimensional.
  row_is_1d_ = !(IsFlag(kCcittTwoDimensional) && !IsFlag(kCcittKPositive));
  return 0;
}

void QKCCITTCodec::ResetRowPosition() {
  row_complete_ = false;
  colour_ = 1;
  a0_ = 0;
  origin_ = 0;
  at_row_start_ = true;
  reference_index_ = 0;
  run_index_ = 0;
  horizontal_left_ = 0;
  pending_run_ = 0;
  node_ = 0;
}

// Skips entries at or left of origin_ (none at the row start, so a change at 0 still counts). It
// then steps once more if needed so that entry j starts the colour opposite to colour_. Missing
// entries read as width_. Example: row {3, 7, 10} with white colour_: origin_ 0 gives first 3 and
// second 7. origin_ 3 stops at j = 1, moves to 2 and gives 10 and width_.
void QKCCITTCodec::FindChanges(const pdfcodecs::fax::RunList& row, std::uint32_t& index, std::uint32_t& first,
                               std::uint32_t& second) const {
  std::uint32_t j = index;
  const std::uint32_t n = row.Size();
  if (!at_row_start_)
    while (j < n && row[j] <= origin_) ++j;
  index = j;  // a0 only moves right, so the search never needs to go back
  // Entry j ends run j, so the colour after it is black for even j.
  if ((j & 1) != (colour_ ? 0u : 1u)) ++j;
  first = j < n ? row[j] : width_;
  second = j + 1 < n ? row[j + 1] : width_;
}

// Records a step cut short by a full output or an empty input; Decode runs it through
// RestoreCommand before anything else.
void QKCCITTCodec::SetCommandContinue(tpComm kind, std::uint32_t count, std::uint32_t value) {
  pending_kind_ = kind;
  pending_count_ = count;
  pending_value_ = value;
}

// Returns 0 when nothing is pending or the step has now finished. Otherwise it returns kOutputFull
// or kNeedInput, with the count lowered by what got through.
std::uint32_t QKCCITTCodec::RestoreCommand() {
  std::uint32_t done = 0;
  switch (pending_kind_) {
    case kCcittNoStep: return 0;
    case kCcittWriteField:
      done = dst_.WriteBits(pending_value_, pending_count_);
      if (done < pending_count_) {
        pending_count_ -= done;
        // Keeps only the low pending_count_ bits still owed. Example: 5 of 8 bits left masks the
        // value with 0x1F.
        if (pending_count_ < 32) pending_value_ &= (1u << pending_count_) - 1;
        return kOutputFull;
      }
      break;
    case kCcittWriteRun:
      done = dst_.WriteMultiBits(pending_value_, pending_count_);
      if (done < pending_count_) {
        pending_count_ -= done;
        return kOutputFull;
      }
      break;
    case kCcittSkipSource:
      done = src_.SkipBits(pending_count_);
      if (done < pending_count_) {
        pending_count_ -= done;
        return kNeedInput;
      }
      break;
  }
  pending_kind_ = kCcittNoStep;
  pending_count_ = 0;
  return 0;
}

bool QKCCITTCodec::PutBits(std::uint32_t value, std::uint32_t count) {
  const std::uint32_t done = dst_.WriteBits(value, count);
  if (done == count) return true;
  const std::uint32_t left = count - done;
  // The rest of the value becomes a pending field, and false tells the caller to stop.
  SetCommandContinue(kCcittWriteField, left, left < 32 ? value & ((1u << left) - 1) : value);
  return false;
}

std::uint32_t QKCCITTCodec::GetAlignedGap(int to8, int to16, int to32, std::uint64_t bitPos, int withEOL) {
  // 32 takes precedence over 16, and 16 over 8; with no alignment the gap is 0.
  const std::uint32_t boundary = to32 ? 32 : to16 ? 16 : to8 ? 8 : 0;
  if (boundary == 0) return 0;
  // withEOL counts the 12-bit EOL that follows, so the EOL ends on the boundary. Example: 8-bit
  // alignment at bit 21 gives position 33 and a gap of 7, and 21 + 7 + 12 = 40.
  const std::uint64_t position = bitPos + (withEOL ? 12 : 0);
  return static_cast<std::uint32_t>((boundary - position % boundary) % boundary);
}

std::uint32_t QKCCITTCodec::EncodedGap(std::uint64_t bit_position) const {
  return GetAlignedGap(IsFlag(kCcittEncodedAlign8) != 0, IsFlag(kCcittEncodedAlign16) != 0,
                       IsFlag(kCcittEncodedAlign32) != 0, bit_position, IsFlag(kCcittEndOfLine) != 0);
}

std::uint32_t QKCCITTCodec::PixelBit(bool white) const {
  const bool black_is_1 = IsFlag(kCcittBlackIs1) != 0;
  // White is 1 unless BlackIs1 is set.
  return white != black_is_1 ? 1u : 0u;
}

std::uint32_t QKCCITTCodec::DecodedPadBits() const {
  // Row mode hands rows back one at a time, so it adds no padding. Example: width 10 with 16-bit
  // padding gives stride 2 and 6 pad bits.
  if (IsFlag(kCcittRowMode) || !IsFlag(kCcittDecodedPad8 | kCcittDecodedPad16 | kCcittDecodedPad32)) return 0;
  return row_stride_ * 8 - width_;
}

std::uint64_t QKCCITTCodec::SourceBitPosition() const {
  // The bit offset from the block start, across every source buffer given since ResetBlock.
  return earlier_source_bytes_ * 8 + src_.BitPosFromBegin();
}

std::uint64_t QKCCITTCodec::DestinationBitPosition() const {
  return earlier_destination_bytes_ * 8 + dst_.BitPosFromBegin();
}
