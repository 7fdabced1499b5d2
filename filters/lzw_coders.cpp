#include "pdfcodecs/filters/lzw_coders.h"

#include <algorithm>
#include <cstring>

#include "filters/lzw_code_format.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using lzw::kClearCode;
using lzw::kEndCode;
using lzw::kFirstFree;
using lzw::kWidestCode;
constexpr std::uint32_t kTableSize = lzw::kCodeCount;

}  // namespace

LZWTableBlock::~LZWTableBlock() { MKfree(data_); }

LZWTableBlock& LZWTableBlock::operator=(const LZWTableBlock& other) {
  if (this == &other) return *this;
  if (!other.data_) {
    MKfree(data_);
    data_ = nullptr;
  } else if (size_ == other.size_ && Allocate()) {
    std::memcpy(data_, other.data_, size_);
  }
  return *this;
}

bool LZWTableBlock::Allocate() {
  if (!data_) data_ = static_cast<std::uint8_t*>(MKallocI(size_, 0xFF));
  return data_ != nullptr;
}

// ---------------------------------------------------------------------------
// Decoder

QKRESULT LZW_Decoder::StartDecompress(std::uint32_t early_change) {
  if (!table_.Data()) {
    if (!table_.Allocate()) return rc::kOutOfMemory;
    std::memset(table_.Data(), 0, kTableBytes);
    for (std::uint32_t i = 0; i < 256; ++i) {
      LengthAt()[i] = 1;
      ByteAt()[i] = static_cast<std::uint8_t>(i);
    }
  }
  early_change_ = early_change ? 1 : 0;
  bit_count_ = 0;
  bit_buffer_ = 0;
  lsb_first_ = false;
  state_ = kDetect;
  ResetCodes();
  return 0;
}

void LZW_Decoder::ResetCodes() {
  next_code_ = kFirstFree;
  width_ = lzw::kNarrowestCode;
  mask_ = 511;
  switch_point_ = 512 - early_change_;
}

bool LZW_Decoder::ReadCode(std::uint32_t& code) {
  while (bit_count_ < width_) {
    if (input_used_ == input_size_) return false;
    const std::uint32_t byte = input_[input_used_++];
    if (lsb_first_) {
      bit_buffer_ |= byte << bit_count_;
    } else {
      bit_buffer_ = bit_buffer_ << 8 | byte;
    }
    bit_count_ += 8;
  }
  if (lsb_first_) {
    code = bit_buffer_ & mask_;
    bit_buffer_ >>= width_;
  } else {
    code = (bit_buffer_ >> (bit_count_ - width_)) & mask_;
  }
  bit_count_ -= width_;
  return true;
}

bool LZW_Decoder::HandleCommonCode(std::uint32_t code) {
  if (code == kClearCode) {
    ResetCodes();
    state_ = kReadFirst;
    return true;
  }
  if (code == kEndCode) {
    state_ = kEnd;
    return true;
  }
  return false;
}

// Writes the code's sequence from its end along the prefix chain. Lengths
// are clamped and prefixes masked to the table, so a hostile stream cannot
// make the walk run away.
void LZW_Decoder::CodeToSequence(std::uint32_t code) {
  std::uint8_t* sequence = SequenceAt();
  const std::uint32_t length = std::clamp<std::uint32_t>(LengthAt()[code], 1, kTableSize - 1);
  std::uint32_t pos = length - 1;
  std::uint32_t c = code;
  while (pos > 0) {
    sequence[pos--] = ByteAt()[c];
    c = CodeAt()[c] & (kTableSize - 1);
  }
  sequence[0] = ByteAt()[c];
  sequence_length_ = length;
}

QKRESULT LZW_Decoder::Decompress() {
  if (!table_.Data()) return rc::kNotStarted;
  std::uint8_t* const sequence = SequenceAt();
  for (;;) {
    switch (state_) {
      case kDetect: {
        // The first two bytes decide the bit order: a clear code written
        // least significant bit first, followed by a code whose low seven
        // bits are 0, starts 0x00 0x01.
        while (bit_count_ < 16) {
          if (input_used_ == input_size_) return rc::kNeedInput;
          bit_buffer_ = bit_buffer_ << 8 | input_[input_used_++];
          bit_count_ += 8;
        }
        bit_buffer_ &= 0xFFFF;
        if (bit_buffer_ == 0x0001) {
          lsb_first_ = true;
          bit_buffer_ = 0x0100;  // the same two bytes, least significant first
          early_change_ = 0;     // that older form never changes early
          ResetCodes();
        }
        state_ = kReadFirst;
        break;
      }
      case kReadFirst:
      case kRead: {
        if (!ReadCode(code_)) return rc::kNeedInput;
        if (HandleCommonCode(code_)) break;
        if (state_ == kReadFirst) {
          sequence[0] = ByteAt()[code_];
          sequence_length_ = 1;
        } else if (code_ < next_code_) {
          CodeToSequence(code_);
        } else {
          // Unknown yet: the previous sequence (still in the buffer) plus
          // its own first byte.
          if (sequence_length_ < kTableSize) sequence[sequence_length_++] = sequence[0];
          code_ = next_code_;
        }
        first_byte_ = sequence[0];
        if (state_ == kRead && next_code_ < kTableSize) {
          CodeAt()[next_code_] = previous_code_;
          LengthAt()[next_code_] = std::min(LengthAt()[previous_code_] + 1, kTableSize - 1);
          ByteAt()[next_code_] = first_byte_;
          ++next_code_;
          if (next_code_ == switch_point_ && width_ < kWidestCode) {
            ++width_;
            mask_ = (1u << width_) - 1;
            switch_point_ = (1u << width_) - early_change_;
          }
        }
        previous_code_ = code_;
        delivered_ = 0;
        state_ = kDeliver;
        break;
      }
      case kDeliver: {
        const std::uint32_t n = std::min(sequence_length_ - delivered_, GetAvailableOut());
        if (n) std::memcpy(output_ + output_used_, sequence + delivered_, n);  // the output may be null, size 0
        output_used_ += n;
        delivered_ += n;
        if (delivered_ < sequence_length_) return rc::kOutputFull;
        state_ = kRead;
        break;
      }
      default:
        return rc::kDataEnded;
    }
  }
}

// ---------------------------------------------------------------------------
// Encoder

QKRESULT LZW_Encoder::StartCompress(std::uint32_t early_change) {
  if (!table_.Data()) {
    if (!table_.Allocate()) return rc::kOutOfMemory;
    std::memset(table_.Data(), 0xFF, kCodeBytes);
    next_code_ = kFirstFree;  // no slot set yet
  }
  early_change_ = std::min(early_change, 1u);
  state_ = kStart;
  width_ = lzw::kNarrowestCode;
  mask_ = 511;
  prefix_ = kNoPrefix;
  bit_count_ = 0;
  bit_buffer_ = 0;
  return 0;
}

void LZW_Encoder::ResetCodes() {
  // Equivalent to setting every entry to 0xFFFF: only the entries made
  // since the last reset can be set.
  for (std::uint32_t i = 0; i + kFirstFree < next_code_; ++i) Codes()[SetSlots()[i]] = 0xFFFF;
  next_code_ = kFirstFree;
  width_ = lzw::kNarrowestCode;
  mask_ = 511;
  switch_point_ = 513 - early_change_;
}

void LZW_Encoder::PutCode(std::uint32_t code) {
  bit_buffer_ |= static_cast<std::uint64_t>(code & mask_) << (64 - bit_count_ - width_);
  bit_count_ += width_;
}

bool LZW_Encoder::Deliver() {
  while (bit_count_ >= 8) {
    if (output_used_ == output_size_) return false;
    output_[output_used_++] = static_cast<std::uint8_t>(bit_buffer_ >> 56);
    bit_buffer_ <<= 8;
    bit_count_ -= 8;
  }
  return true;
}

QKRESULT LZW_Encoder::Compress() {
  if (!table_.Data()) return rc::kNotStarted;
  for (;;) {
    switch (state_) {
      case kStart:
        PutCode(kClearCode);
        ResetCodes();
        prefix_ = kNoPrefix;
        return_state_ = kTake;
        state_ = kDeliver;
        break;
      case kDeliver:
        if (!Deliver()) return rc::kOutputFull;
        state_ = return_state_;
        break;
      case kTake: {
        if (input_used_ == input_size_) return rc::kNeedInput;
        const std::uint8_t byte = input_[input_used_++];
        if (prefix_ == kNoPrefix) {
          prefix_ = byte;
          break;
        }
        const std::uint32_t key = prefix_ << 8 | byte;
        if (Codes()[key] != 0xFFFF) {
          prefix_ = Codes()[key];
          break;
        }
        PutCode(prefix_);
        Codes()[key] = static_cast<std::uint16_t>(next_code_);
        SetSlots()[next_code_ - kFirstFree] = key;
        ++next_code_;
        if (next_code_ == kTableSize) {
          // Table full: the byte goes out as a code of its own and a clear
          // code follows.
          PutCode(byte);
          prefix_ = kNoPrefix;
          return_state_ = kStart;
        } else {
          prefix_ = byte;
          if (next_code_ == switch_point_ && width_ < kWidestCode) {
            ++width_;
            mask_ = (1u << width_) - 1;
            switch_point_ = (1u << width_) + 1 - early_change_;
          }
          return_state_ = kTake;
        }
        state_ = kDeliver;
        break;
      }
      default:
        return rc::kDataEnded;
    }
  }
}

QKRESULT LZW_Encoder::FinishCompress() {
  if (!table_.Data()) return rc::kNotStarted;
  if (state_ == kFinished) return rc::kDataEnded;
  if (state_ != kFinishing) {
    if (state_ == kDeliver) {
      if (!Deliver()) return rc::kOutputFull;
      state_ = return_state_;
    }
    if (state_ == kStart) {
      PutCode(kClearCode);
      ResetCodes();
    }
    if (prefix_ != kNoPrefix) {
      PutCode(prefix_);
      // A decoder adds one more entry after this code (unless it is the
      // first after a clear) and reads the end-of-data code in the width
      // that entry gives.
      if (next_code_ > kFirstFree && next_code_ + 1 == switch_point_ && width_ < kWidestCode) {
        ++width_;
        mask_ = (1u << width_) - 1;
      }
    }
    PutCode(kEndCode);
    bit_count_ = (bit_count_ + 7) & ~7u;  // the last byte is completed with zero bits
    state_ = kFinishing;
  }
  if (!Deliver()) return rc::kOutputFull;
  state_ = kFinished;
  return rc::kDataEnded;
}
