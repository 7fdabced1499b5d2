// LZW_Decoder and LZW_Encoder: a second LZW implementation, independent of
// LZW_base/LZWControl, with the same code format (9 to 12-bit codes, clear
// 256, end-of-data 257). Each works on caller buffers and answers with an
// informational code: 0x42050018 needs input, 0x42050019 output full,
// 0x4205001a data ended / code stream finished, 0x82050010 not started.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/result.h"

// The caller's input and output buffers, shared by both coders.
class PDFCODECS_API LZWBuffers {
 public:
  void SetInBuffer(const std::uint8_t* input, std::uint32_t size) {
    input_ = input;
    input_size_ = size;
    input_used_ = 0;
  }
  void SetOutBuffer(std::uint8_t* output, std::uint32_t size) {
    output_ = output;
    output_size_ = size;
    output_used_ = 0;
  }
  std::uint32_t GetUsedIn() const { return input_used_; }
  std::uint32_t GetUsedOut() const { return output_used_; }
  std::uint32_t GetAvailableIn() const { return input_size_ - input_used_; }
  std::uint32_t GetAvailableOut() const { return output_size_ - output_used_; }

 protected:
  std::uint8_t* output_ = nullptr;
  const std::uint8_t* input_ = nullptr;
  std::uint32_t output_size_ = 0;
  std::uint32_t input_size_ = 0;
  std::uint32_t output_used_ = 0;
  std::uint32_t input_used_ = 0;
};

// A coder's table block in runtime memory; copies take their own block
// (a copy whose block cannot be allocated is left unstarted).
class PDFCODECS_API LZWTableBlock {
 public:
  explicit LZWTableBlock(std::size_t size) : size_(size) {}
  ~LZWTableBlock();
  LZWTableBlock(const LZWTableBlock& other) : size_(other.size_) { *this = other; }
  LZWTableBlock& operator=(const LZWTableBlock& other);
  // Allocates the block unless it is there; false when out of memory.
  bool Allocate();
  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_;
};

class PDFCODECS_API LZW_Decoder : public LZWBuffers {
 public:
  LZW_Decoder() = default;

  // Nonzero early_change widens codes one code early (the PDF default).
  QKRESULT StartDecompress(std::uint32_t early_change);
  QKRESULT Decompress();

 protected:
  PDFCODECS_LOCAL void ResetCodes();
  // Clear and end-of-data codes: true when the code was one of them.
  PDFCODECS_LOCAL bool HandleCommonCode(std::uint32_t code);
  // Expands a code below the next code into the sequence buffer.
  PDFCODECS_LOCAL void CodeToSequence(std::uint32_t code);

 private:
  enum State : std::int32_t { kDetect, kReadFirst, kRead, kDeliver, kEnd };
  PDFCODECS_LOCAL bool ReadCode(std::uint32_t& code);
  // Four arrays of 4096 entries: prefix codes and lengths (32-bit), last
  // bytes, and the sequence being delivered.
  static constexpr std::size_t kTableBytes = 40960;
  std::uint32_t* CodeAt() const { return reinterpret_cast<std::uint32_t*>(table_.Data()); }
  std::uint32_t* LengthAt() const { return CodeAt() + 4096; }
  std::uint8_t* ByteAt() const { return table_.Data() + 2 * 4 * 4096; }
  std::uint8_t* SequenceAt() const { return ByteAt() + 4096; }

  LZWTableBlock table_{kTableBytes};
  std::uint32_t width_ = 9;
  std::uint32_t bit_count_ = 0;
  std::uint32_t bit_buffer_ = 0;
  std::int32_t state_ = kDetect;
  std::int32_t return_state_ = kRead;
  std::uint32_t early_change_ = 1;
  bool lsb_first_ = false;
  std::uint32_t sequence_length_ = 0;
  std::uint32_t delivered_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t previous_code_ = 0;
  std::uint32_t next_code_ = 258;
  std::uint32_t mask_ = 511;
  std::uint32_t switch_point_ = 511;
  std::uint8_t first_byte_ = 0;
};

class PDFCODECS_API LZW_Encoder : public LZWBuffers {
 public:
  LZW_Encoder() = default;

  // early_change is clamped to 0 or 1; 1 is the PDF default.
  QKRESULT StartCompress(std::uint32_t early_change);
  QKRESULT Compress();
  // Ends the code stream; call again after 0x42050019 until 0x4205001a.
  QKRESULT FinishCompress();

 protected:
  PDFCODECS_LOCAL void ResetCodes();
  PDFCODECS_LOCAL void PutCode(std::uint32_t code);

 private:
  enum State : std::int32_t { kStart, kTake, kDeliver, kFinishing, kFinished };
  static constexpr std::uint32_t kNoPrefix = 256;
  PDFCODECS_LOCAL bool Deliver();
  // (prefix << 8 | byte) -> code, 0xFFFF when absent; then the slots set
  // since the last reset, so that a reset clears only those.
  static constexpr std::size_t kCodeBytes = 2u << 20;
  std::uint16_t* Codes() const { return reinterpret_cast<std::uint16_t*>(table_.Data()); }
  std::uint32_t* SetSlots() const { return reinterpret_cast<std::uint32_t*>(table_.Data() + kCodeBytes); }

  LZWTableBlock table_{kCodeBytes + 4096 * sizeof(std::uint32_t)};
  std::uint32_t width_ = 9;
  std::uint32_t bit_count_ = 0;
  std::uint64_t bit_buffer_ = 0;  // room for three 12-bit codes and a partial byte
  std::int32_t state_ = kStart;
  std::int32_t return_state_ = kTake;
  std::uint32_t early_change_ = 1;
  std::uint32_t prefix_ = kNoPrefix;
  std::uint32_t next_code_ = 258;
  std::uint32_t mask_ = 511;
  std::uint32_t switch_point_ = 512;
};
