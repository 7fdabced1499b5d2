// The block pump shared by every block-wise filter function (LZW, Flate,
// fax, JBIG2): seek, one working block for input and output, read, hand to
// the codec, write each full output block, write the tail, free.
//
// A filter adapts its codec to PumpCodec; the codec never sees a stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/platform/qkio.h"

namespace pdfcodecs::frame {

enum class CodecAnswer {
  kNeedInput,   // consumed everything it was given
  kOutputFull,  // the output block is full
  kFinished,    // the coded data has ended
  kCorrupt,     // the data is corrupt (or, after EndOfInput, truncated)
};

class PumpCodec {
 public:
  virtual ~PumpCodec() = default;
  // Called once with the first output block; false means the codec refuses
  // to start (the filter's corrupt-data code is returned).
  virtual bool Start(std::uint8_t* output, std::size_t output_size) = 0;
  virtual void SetInput(const std::uint8_t* input, std::size_t input_size) = 0;
  // No more input will come; the codec must then finish or report corrupt.
  virtual void EndOfInput() = 0;
  // Hands the (emptied) output block back after it was written.
  virtual void SetOutput(std::uint8_t* output, std::size_t output_size) = 0;
  virtual CodecAnswer Run() = 0;
  // Bytes of the current output block filled so far.
  virtual std::size_t OutputUsed() const = 0;
  // True when a refusal to start or a corrupt answer came from a failed
  // allocation: the pump then returns the filter's out-of-memory code.
  virtual bool OutOfMemory() const { return false; }
};

struct PumpSettings {
  std::int64_t position;        // absolute start of the input range
  std::uint64_t count;          // bytes of input to consume
  std::uint32_t input_block;    // largest single read
  std::uint32_t output_block;   // size of each write but the last
  QKRESULT out_of_memory_code;  // the filter's own codes
  QKRESULT corrupt_code;
};

struct PumpOutcome {
  QKRESULT code;                   // 0 or the first failure
  std::uint64_t bytes_written;     // total written to the output stream
  QKRESULT stream_failure = 0;     // a failed read or write, even one that came
                                   // after a corrupt-data ending (the tail write)
};

PumpOutcome RunBlockPump(QKIO* out, QKIO* in, const PumpSettings& settings, PumpCodec& codec);

}  // namespace pdfcodecs::frame
