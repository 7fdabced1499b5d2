// The LZW engine of the LZW filter functions: variable-width LZW of PDF and
// TIFF (8-bit symbols, 9 to 12-bit codes, clear code 256, end-of-data 257,
// first free code 258). LZW_base codes one symbol or code at a time;
// LZWControl drives it over caller buffers so that a stream of any length
// can be coded piece by piece.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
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
  // Answers of DecompNextCode and CompressNextChar.
  enum StepAnswer : std::int32_t {
    kCodeDone = 0,         // a code decoded, or a byte taken
    kNoCompleteCode = -1,  // decoding: no complete code available
    kEndOfDataCode = 1,    // decoding: the end-of-data code
    kInputEnded = 7,       // encoding: the input ended and the final codes are written
  };
  std::int32_t DecompNextCode();
  std::int32_t CompressNextChar();

 protected:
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
  std::uint32_t free_node_;  // first free encoder node
  std::uint32_t prefix_ = 0;
  Entry* table_;
  std::uint32_t bit_count_ = 0;
  std::uint32_t bit_buffer_ = 0;
  std::uint32_t width_;
  std::uint8_t* string_;
  std::uint32_t string_length_ = 0;
  std::int32_t first_code_ = 1;
  std::uint32_t next_code_;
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
  // history_base_, and at least the last 64 KB are held.
  std::uint8_t* history_;
  std::uint64_t history_base_ = 0;
  std::uint64_t produced_ = 0;      // bytes of all strings decoded so far
  std::uint64_t string_start_ = 0;  // where the current string began
  bool string_exact_ = true;        // the current string equals its code's chain
  bool lsb_first_ = false;

 private:
  PDFCODECS_LOCAL void ClearTable();
  PDFCODECS_LOCAL void PutByteForCompressor(std::uint8_t byte);
  PDFCODECS_LOCAL bool GetNextCode(std::uint32_t& code);
  PDFCODECS_LOCAL bool GetNextCodeAldus(std::uint32_t& code);
  PDFCODECS_LOCAL void InitTree_enc();
  PDFCODECS_LOCAL void InsertNode_enc(std::uint32_t parent, std::uint8_t byte);
  PDFCODECS_LOCAL std::int32_t IsInTable_enc(std::uint8_t byte) const;
  PDFCODECS_LOCAL bool ExpandCode(std::uint32_t code, std::uint8_t* dest);
  PDFCODECS_LOCAL void Remember(const std::uint8_t* string);
  PDFCODECS_LOCAL void WidenAfterEntry(std::uint32_t next_code);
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

  // Answers of Decompress and Compress.
  enum Answer : std::int32_t {
    kNoOutputBuffer = -3,
    kNoInputBuffer = -2,
    kUnreadableCode = -1,        // or no tables (out of memory)
    kNeedsInput = 1,             // (Compress: or FinishCompress)
    kOutputFull = 2,
    kEndOfData = 3,
    kEndOfDataOutputFull = 5,    // the end-of-data code came as the output filled up
    kFinished = 6,               // Compress after FinishCompress: all written
    kFinishingOutputFull = 8,    // Compress after FinishCompress: call again
  };
  std::int32_t StartDecompress(std::int32_t early_change);
  std::int32_t Decompress();
  std::int32_t StartCompress();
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
  PDFCODECS_LOCAL bool Gather(std::uint32_t n);
  PDFCODECS_LOCAL bool DeliverString();
  PDFCODECS_LOCAL std::int32_t DecodeDirect(bool& pending);
  template <bool kLsb>
  PDFCODECS_LOCAL std::int32_t DecodeDirectLoop(bool& pending);
  PDFCODECS_LOCAL bool DeliverCodeBytes();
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
