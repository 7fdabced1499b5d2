/*
 * Runs LZW decoding or encoding of a byte range of one QKIO into another through the block pump.
 * LZWDecode and LZWEncode check the count, take the input's size when asked, and hand an
 * LzwPumpCodec to Pump. Pump passes the position, count, block sizes and the out-of-memory and
 * corrupt-data codes to RunBlockPump. Start must succeed before any other codec method, because
 * they all use the engine it builds; Run maps each engine status to a pump answer.
 */
#include "pdfcodecs/filters/lzw_filters.h"

#include <optional>

#include "frame/block_pump.h"
#include "frame/stream_io.h"
#include "pdfcodecs/filters/lzw_engine.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using frame::CodecAnswer;

// Passed as both block sizes, 16384 bytes each.
constexpr std::uint32_t kBlock = 16384;

// Adapts an LZWControl to the pump. The engine is built in Start, after the
// pump has sought the input and allocated its block, so a failing seek
// allocates nothing.
class LzwPumpCodec : public frame::PumpCodec {
 public:
  LzwPumpCodec(bool decode, std::int32_t early_change) : decode_(decode), early_change_(early_change) {}

  bool Start(std::uint8_t* output, std::size_t output_size) override {
    // emplace destroys any earlier engine and builds a fresh one.
    engine_.emplace();
    std::int32_t started = decode_ ? engine_->StartDecompress(early_change_) : engine_->StartCompress();
    if (started != 0) {
      out_of_memory_ = true;  // the only way a start fails: no tables
      return false;
    }
    engine_->SetOutBuffer(output, static_cast<std::uint32_t>(output_size));
    return true;
  }
  void SetInput(const std::uint8_t* input, std::size_t size) override {
    engine_->SetInBuffer(input, static_cast<std::uint32_t>(size));
  }
  void EndOfInput() override {
    input_ended_ = true;
    // Only the encoder is told through FinishCompress; the decoder learns of the end from
    // input_ended_ in RunDecoder.
    if (!decode_) engine_->FinishCompress();
  }
  void SetOutput(std::uint8_t* output, std::size_t size) override {
    engine_->SetOutBuffer(output, static_cast<std::uint32_t>(size));
  }
  std::size_t OutputUsed() const override { return engine_->GetAvailOut(); }

  CodecAnswer Run() override { return decode_ ? RunDecoder() : RunEncoder(); }

  bool OutOfMemory() const override { return out_of_memory_; }

 private:
  CodecAnswer RunDecoder() {
    // The end-of-data code filled the block exactly: once that block is
    // written the data is done, and bytes after the code are not decoded.
    if (ended_) return CodecAnswer::kFinished;
    switch (engine_->Decompress()) {
      case LZWControl::kNeedsInput:  // data without an end-of-data code ends with the count
        return input_ended_ ? CodecAnswer::kFinished : CodecAnswer::kNeedInput;
      case LZWControl::kOutputFull:
        return CodecAnswer::kOutputFull;
      case LZWControl::kEndOfDataOutputFull:
        // The block must still be written, so kOutputFull is returned now and ended_ turns the
        // next Run into kFinished.
        ended_ = true;
        return CodecAnswer::kOutputFull;
      case LZWControl::kEndOfData:
        return CodecAnswer::kFinished;
      default:
        return CodecAnswer::kCorrupt;
    }
  }
  CodecAnswer RunEncoder() {
    switch (engine_->Compress()) {
      case LZWControl::kNeedsInput:
        return CodecAnswer::kNeedInput;
      case LZWControl::kOutputFull:
      // A full block while finishing is handled like any other full block.
      case LZWControl::kFinishingOutputFull:
        return CodecAnswer::kOutputFull;
      case LZWControl::kFinished:
        return CodecAnswer::kFinished;
      default:
        return CodecAnswer::kCorrupt;
    }
  }

  bool decode_;
  std::int32_t early_change_;
  std::optional<LZWControl> engine_;
  bool input_ended_ = false;
  bool ended_ = false;
  bool out_of_memory_ = false;
};

QKRESULT Pump(QKIO* out, QKIO* in, std::int64_t position, std::uint64_t count, LzwPumpCodec& codec) {
  const frame::PumpSettings settings{position, count, kBlock, kBlock, rc::kRuntimeOutOfMemory,
                                     rc::kRuntimeCorruptData};
  return frame::RunBlockPump(out, in, settings, codec).code;
}

}  // namespace

QKRESULT LZWDecode(QKIO* out, QKIO* in, std::int64_t position, std::int64_t count,
                   std::int32_t early_change) {
  // -1 takes the whole size GetSize reports, not counted from position; a negative size is an I/O
  // error turned into a result code.
  if (count == -1) {
    count = in->GetSize();
    if (count < 0) return QKIOResultCode(count);
  } else if (count < 0) {
    return rc::kInvalidArgument;
  }
  LzwPumpCodec codec(true, early_change);
  return Pump(out, in, position, static_cast<std::uint64_t>(count), codec);
}

// Unlike LZWDecode, count comes before position, is 32-bit, and 0 rather than -1 selects the whole
// input size.
QKRESULT LZWEncode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (count < 0) return rc::kInvalidArgument;
  std::int64_t whole = count;
  if (count == 0) {
    whole = in->GetSize();
    if (whole < 0) return QKIOResultCode(whole);
  }
  // early_change only matters when decoding, so 0 is passed.
  LzwPumpCodec codec(false, 0);
  return Pump(out, in, position, static_cast<std::uint64_t>(whole), codec);
}
