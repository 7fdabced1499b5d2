// The LZW engine of the LZW filter functions: variable-width LZW of PDF and
// TIFF (8-bit symbols, 9 to 12-bit codes, clear code 256, end-of-data 257,
// first free code 258). LZW_base codes one symbol or code at a time;
// LZWControl drives it over caller buffers so that a stream of any length
// can be coded piece by piece.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

class PDFCODECS_API LZW_base : public MKAllocated {
 public:
  LZW_base();
  virtual ~LZW_base();
  LZW_base(const LZW_base&) = delete;
  LZW_base& operator=(const LZW_base&) = delete;

  // Next input byte, or null when none is available.
  virtual const std::uint8_t* GetNextByte() = 0;
  virtual void PutByte(std::uint8_t byte);

  void StartDecompress(std::int32_t early_change);
  void StartCompress();
  // Nonzero: codes are read least significant bit first.
  void SetAldusType(std::int32_t aldus);
  // Whole bytes still needed before the next code can be read.
  std::int32_t NeedBytesForNextCode() const;
  // -1: no complete code available; 1: end-of-data code; 0: a code decoded.
  std::int32_t DecompNextCode();
  // 7: the input has ended and the final codes are written; 0 otherwise.
  std::int32_t CompressNextChar();

 protected:
  static constexpr std::uint32_t kClearCode = 256;
  static constexpr std::uint32_t kEndCode = 257;
  static constexpr std::uint32_t kFirstFree = 258;
  static constexpr std::uint32_t kTableEntries = 4098;
  static constexpr std::uint32_t kStringBytes = 4097;
  static constexpr std::uint32_t kNone = 0xFFFF;

  // Decoding: word0 = string length, word1 = prefix code, byte = last byte.
  // Encoding: word0 = first child, word1 = next sibling, byte = symbol.
  // Decoding also keeps where the entry's string appeared in the output,
  // and whether those bytes equal its prefix chain (false only for entries
  // built on codes the table did not hold).
  struct Entry {
    std::uint32_t word0;
    std::uint32_t word1;
    std::uint8_t byte;
    std::uint8_t exact;
    std::uint64_t position;
  };
  using CodeReader = bool (LZW_base::*)(std::uint32_t& code);

  CodeReader code_reader_;
  std::int32_t detect_ = 1;
  std::uint32_t free_node_ = kFirstFree;
  std::uint32_t prefix_ = 0;
  Entry* table_;
  std::uint32_t bit_count_ = 0;
  std::uint32_t bit_buffer_ = 0;
  std::uint32_t width_ = 9;
  std::uint8_t* string_;
  std::uint32_t string_length_ = 0;
  std::int32_t first_code_ = 1;
  std::uint32_t next_code_ = kFirstFree;
  std::uint32_t previous_code_ = 0;
  std::uint8_t first_byte_ = 0;
  std::int32_t early_change_ = 1;
  std::int32_t last_lookup_ = -1;
  std::uint8_t code_bytes_[5] = {};
  std::uint32_t code_byte_count_ = 0;

  void WriteCode(std::uint32_t code);
  // Decoding steps after the code is read: table entry and string. The
  // string is built at dest; prev holds the previous string (both are the
  // string field, or places in the output on the direct path).
  std::int32_t DecodeCode(std::uint32_t code) { return DecodeInto(code, string_, string_); }
  std::int32_t DecodeInto(std::uint32_t code, std::uint8_t* dest, const std::uint8_t* prev);

  // The recent decoded bytes, from which a code's string is copied instead
  // of walked through the table: history_[0] is decoded byte number
  // history_base_, and at least the last kHistoryKept bytes are held.
  static constexpr std::uint32_t kHistoryKept = 65536;
  static constexpr std::uint32_t kHistoryBytes = 2 * kHistoryKept + kStringBytes;
  std::uint8_t* history_;
  std::uint64_t history_base_ = 0;
  std::uint64_t produced_ = 0;      // bytes of all strings decoded so far
  std::uint64_t string_start_ = 0;  // where the current string began
  bool string_exact_ = true;        // the current string equals its code's chain

  // The bit buffer of the code readers, one pair per bit order.
  void PushByteMsb(std::uint8_t byte) {
    bit_buffer_ = bit_buffer_ << 8 | byte;
    bit_count_ += 8;
  }
  std::uint32_t PopCodeMsb() {
    bit_count_ -= width_;
    const std::uint32_t code = bit_buffer_ >> bit_count_;
    bit_buffer_ &= (1u << bit_count_) - 1;
    return code;
  }
  void PushByteLsb(std::uint8_t byte) {
    bit_buffer_ |= static_cast<std::uint32_t>(byte) << bit_count_;
    bit_count_ += 8;
  }
  std::uint32_t PopCodeLsb() {
    const std::uint32_t code = bit_buffer_ & ((1u << width_) - 1);
    bit_buffer_ >>= width_;
    bit_count_ -= width_;
    return code;
  }
  bool lsb_first_ = false;

 private:
  void ClearTable();
  void PutByteForCompressor(std::uint8_t byte);
  bool GetNextCode(std::uint32_t& code);
  bool GetNextCodeAldus(std::uint32_t& code);
  void InitTree_enc();
  void InsertNode_enc(std::uint32_t parent, std::uint8_t byte);
  std::int32_t IsInTable_enc(std::uint8_t byte) const;
  bool ExpandCode(std::uint32_t code, std::uint8_t* dest);
  void Remember(const std::uint8_t* string);
  void WidenAfterEntry(std::uint32_t next_code);
};

class PDFCODECS_API LZWControl : public LZW_base {
 public:
  LZWControl();
  const std::uint8_t* GetNextByte() override;
  void PutByte(std::uint8_t byte) override;

  void Init();
  void SetInBuffer(const std::uint8_t* input, std::uint32_t size);
  void SetOutBuffer(std::uint8_t* output, std::uint32_t size);
  std::uint32_t GetAvailIn() const { return input_used_; }    // bytes consumed
  std::uint32_t GetAvailOut() const { return output_used_; }  // bytes filled
  std::int32_t GetStatus() const { return state_; }

  std::int32_t StartDecompress(std::int32_t early_change);
  // -3 no output buffer, -2 no input buffer, -1 unreadable code, 1 needs
  // input, 2 output full, 3 end of data, 5 end of data with output pending.
  std::int32_t Decompress();
  std::int32_t StartCompress();
  // -3, -2 as above; 1 needs input (or FinishCompress), 2 output full,
  // 6 finished, 8 output full while finishing.
  std::int32_t Compress();
  std::int32_t FinishCompress();

 private:
  enum : std::int32_t {
    kRunning = 0,
    kPartlyDelivered = 1,
    kWaitingForInput = 2,
    kEncoding = 4,
    kEndWritten = 5,
  };
  bool Gather(std::uint32_t n);
  bool DeliverString();
  std::int32_t DecodeDirect(bool& pending);
  template <bool kLsb>
  std::int32_t DecodeDirectLoop(bool& pending);
  bool DeliverCodeBytes();
  std::uint32_t InputLeft() const { return input_size_ - input_used_; }

  const std::uint8_t* input_ = nullptr;
  std::uint8_t* output_ = nullptr;
  std::uint32_t input_size_ = 0;
  std::uint32_t output_size_ = 0;
  std::uint32_t input_used_ = 0;
  std::uint32_t output_used_ = 0;
  std::int32_t state_ = 0;
  std::uint8_t carry_[4] = {};
  std::uint32_t carry_count_ = 0;
  std::uint32_t carry_position_ = 0;
  std::uint32_t output_position_ = 0;
  std::int32_t finish_ = 0;
};
