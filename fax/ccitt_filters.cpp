// The CCITT filter functions: the shared block pump driving QKCCITTCodec.
#include "pdfcodecs/fax/ccitt_filters.h"

#include "frame/block_pump.h"
#include "frame/stream_io.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using frame::CodecAnswer;

// The same value goes into both block sizes of the pump settings built in RunCcitt.
constexpr std::uint32_t kBlock = 16384;

// The codec's setup, copied into each CcittPumpCodec and applied in Start: flags holds kCcitt*
// bits, and K is passed unchanged to SetPDFnK.
struct CcittSettings {
  std::uint32_t flags;
  int K;
  std::uint32_t columns;
  std::uint32_t rows;
};

// Adapts the codec to the pump in either direction.
class CcittPumpCodec final : public frame::PumpCodec {
 public:
  // encode fixes the direction once: Start calls PreEncode or PreDecode, and Run calls RunEncoder
  // or RunDecoder.
  CcittPumpCodec(const CcittSettings& settings, bool encode) : settings_(settings), encode_(encode) {}

  // The order matters: flags and K come first, then SetSize, then the Pre call, which is skipped
  // when SetSize returned a negative code. The destination is set only after success.
  // out_of_memory_ records only rc::kOutOfMemory, so OutOfMemory can tell it apart from other
  // setup failures.
  bool Start(std::uint8_t* output, std::size_t output_size) override {
    codec_.SetFlags(settings_.flags, 0xFFFFFFFFu);
    codec_.SetPDFnK(settings_.K);
    QKRESULT setup = static_cast<QKRESULT>(codec_.SetSize(settings_.columns, settings_.rows));
    if (setup >= 0) setup = static_cast<QKRESULT>(encode_ ? codec_.PreEncode() : codec_.PreDecode());
    if (setup < 0) {
      out_of_memory_ = setup == rc::kOutOfMemory;
      return false;
    }
    codec_.SetDstBuffer(output, static_cast<std::uint32_t>(output_size));
    return true;
  }
  void SetInput(const std::uint8_t* input, std::size_t input_size) override {
    // The codec only reads its source.
    codec_.SetSrcBuffer(const_cast<std::uint8_t*>(input), static_cast<std::uint32_t>(input_size));
  }
  // This only sets a flag, which RunDecoder and RunEncoder read when the codec next answers
  // kNeedInput.
  void EndOfInput() override { input_ended_ = true; }
  void SetOutput(std::uint8_t* output, std::size_t output_size) override {
    codec_.SetDstBuffer(output, static_cast<std::uint32_t>(output_size));
  }
  CodecAnswer Run() override { return encode_ ? RunEncoder() : RunDecoder(); }
  // After a truncated encode this reports zero bytes, so the partial output is not counted.
  std::size_t OutputUsed() const override { return truncated_ ? 0 : codec_.GetEncPosWritten(); }

  bool OutOfMemory() const override { return out_of_memory_; }

 private:
  // A need for input after the input has ended becomes kFinished. Any codec answer other than
  // kNeedInput or kOutputFull also maps to kFinished.
  CodecAnswer RunDecoder() {
    switch (codec_.Decode()) {
      case QKCCITTCodec::kNeedInput:
        // Data that ends early is not an error: keep what was decoded.
        return input_ended_ ? CodecAnswer::kFinished : CodecAnswer::kNeedInput;
      case QKCCITTCodec::kOutputFull: return CodecAnswer::kOutputFull;
      default: return CodecAnswer::kFinished;
    }
  }
  // Unlike decoding, needing input after the end means source rows are missing, so the answer is
  // kCorrupt and truncated_ makes OutputUsed zero.
  CodecAnswer RunEncoder() {
    switch (codec_.Encode()) {
      case QKCCITTCodec::kNeedInput:
        if (!input_ended_) return CodecAnswer::kNeedInput;
        truncated_ = true;  // fewer rows than asked: the partial block is dropped
        return CodecAnswer::kCorrupt;
      case QKCCITTCodec::kOutputFull: return CodecAnswer::kOutputFull;
      default: return CodecAnswer::kFinished;
    }
  }

  CcittSettings settings_;
  bool encode_;
  QKCCITTCodec codec_;
  bool input_ended_ = false;
  bool truncated_ = false;
  bool out_of_memory_ = false;
};

// Builds one pump codec per call and returns only the code from RunBlockPump. The pump settings
// carry position and count for the input, kBlock for the buffers, and rc::kRuntimeOutOfMemory and
// rc::kRuntimeCorruptData.
QKRESULT RunCcitt(QKIO* out, QKIO* in, std::int64_t position, std::uint64_t count, const CcittSettings& settings,
                  bool encode) {
  CcittPumpCodec codec(settings, encode);
  const frame::PumpSettings pump{position, count, kBlock, kBlock, rc::kRuntimeOutOfMemory, rc::kRuntimeCorruptData};
  return frame::RunBlockPump(out, in, pump, codec).code;
}

// Accepts 1 through kCcittMaxWidth inclusive, so 0 or any negative int fails.
bool ValidColumns(std::int64_t columns) { return columns >= 1 && columns <= kCcittMaxWidth; }

// Each nonzero argument adds its flag. For example, (1, 0, 1) gives kCcittEndOfLine |
// kCcittEndOfBlock.
std::uint32_t CommonFlags(int EndOfLine, int EncodedByteAlign, int EndOfBlock) {
  return (EndOfLine ? kCcittEndOfLine : 0) | (EncodedByteAlign ? kCcittEncodedAlign8 : 0) |
         (EndOfBlock ? kCcittEndOfBlock : 0);
}

}  // namespace

QKRESULT Decompress_CCITT_2(QKIO* out, QKIO* in, std::int64_t position, std::int64_t count, int K, int EndOfLine,
                            int EncodedByteAlign, int Columns, int Rows, int EndOfBlock, int BlackIs1) {
  // A negative count is refused before it is cast to uint64.
  if (count < 0 || !ValidColumns(Columns)) return rc::kInvalidArgument;
  // Rows padded to bytes; EOLs are searched for between rows only once the
  // data has shown one before its first row.
  const std::uint32_t flags = kCcittDecodedPad8 | kCcittNoEolSearch | CommonFlags(EndOfLine, EncodedByteAlign, EndOfBlock) |
                              (BlackIs1 ? kCcittBlackIs1 : 0);
  const CcittSettings settings{flags, K, static_cast<std::uint32_t>(Columns), static_cast<std::uint32_t>(Rows)};
  return RunCcitt(out, in, position, static_cast<std::uint64_t>(count), settings, false);
}

QKRESULT Decompress_CCITT(QKIO* out, QKIO* in, int K, int EndOfLine, int EncodedByteAlign, int Columns, int Rows,
                          int EndOfBlock, int BlackIs1) {
  // Decodes the whole stream from position 0; a negative size is a failure code, turned into a
  // result by QKIOResultCode.
  const std::int64_t size = in->GetSize();
  if (size < 0) return QKIOResultCode(size);
  return Decompress_CCITT_2(out, in, 0, size, K, EndOfLine, EncodedByteAlign, Columns, Rows, EndOfBlock, BlackIs1);
}

QKRESULT Compress_CCITT(QKIO* out, QKIO* in, std::uint32_t Columns, std::uint32_t Rows, std::int32_t K, int EndOfLine,
                        int EncodedByteAlign, int EndOfBlock) {
  if (!ValidColumns(Columns)) return rc::kInvalidArgument;
  const std::int64_t size = in->GetSize();
  if (size < 0) return QKIOResultCode(size);
  // Encoding pads source rows to bytes but, unlike decoding, sets neither kCcittBlackIs1 nor
  // kCcittNoEolSearch.
  const CcittSettings settings{kCcittDecodedPad8 | CommonFlags(EndOfLine, EncodedByteAlign, EndOfBlock),
                               static_cast<int>(K), Columns, Rows};
  return RunCcitt(out, in, 0, static_cast<std::uint64_t>(size), settings, true);
}
