#include "frame/block_pump.h"

#include "frame/stream_io.h"
#include "frame/working_block.h"

namespace pdfcodecs::frame {

PumpOutcome RunBlockPump(QKIO* out, QKIO* in, const PumpSettings& s, PumpCodec& codec) {
  PumpOutcome outcome{0, 0};
  if (QKRESULT seek = SeekInput(in, s.position)) return {seek, 0, seek};

  const std::uint32_t input_block =
      s.count < s.input_block ? static_cast<std::uint32_t>(s.count) : s.input_block;
  WorkingBlock block(static_cast<std::size_t>(input_block) + s.output_block);
  if (!block.Allocated()) return {s.out_of_memory_code, 0};
  std::uint8_t* const input = block.Data();
  std::uint8_t* const output = block.Data() + input_block;

  // A codec's own failure is corrupt data unless it ran out of memory.
  auto codec_failure = [&] { return codec.OutOfMemory() ? s.out_of_memory_code : s.corrupt_code; };
  if (!codec.Start(output, s.output_block)) return {codec_failure(), 0};

  std::uint64_t remaining = s.count;
  bool input_ended = false;
  // Reads the next piece of input and hands it over; false on a read failure.
  auto feed = [&]() -> bool {
    std::uint32_t n = remaining < input_block ? static_cast<std::uint32_t>(remaining) : input_block;
    if (QKRESULT failed = ReadExactly(in, input, n)) {
      outcome.code = outcome.stream_failure = failed;
      return false;
    }
    remaining -= n;
    codec.SetInput(input, n);
    return true;
  };
  auto write = [&](std::size_t n) -> bool {
    if (n == 0) return true;
    if (QKRESULT failed = WriteAll(out, output, static_cast<std::uint32_t>(n))) {
      outcome.code = outcome.stream_failure = failed;
      return false;
    }
    outcome.bytes_written += n;
    return true;
  };

  if (!feed()) return outcome;
  for (;;) {
    CodecAnswer answer = codec.Run();
    if (answer == CodecAnswer::kNeedInput) {
      if (input_ended) {
        // A codec that still wants input after being told there is none
        // would loop for ever: the data is truncated.
        outcome.code = s.corrupt_code;
        break;
      }
      if (remaining == 0) {
        input_ended = true;
        codec.EndOfInput();
      } else if (!feed()) {
        return outcome;
      }
    } else if (answer == CodecAnswer::kOutputFull) {
      std::size_t used = codec.OutputUsed();
      if (used == 0) {  // no progress possible
        outcome.code = s.corrupt_code;
        break;
      }
      if (!write(used)) return outcome;
      codec.SetOutput(output, s.output_block);
    } else if (answer == CodecAnswer::kFinished) {
      break;
    } else {
      outcome.code = codec_failure();
      break;
    }
  }
  // Whatever the codec decoded before it stopped is kept.
  QKRESULT first_failure = outcome.code;
  write(codec.OutputUsed());
  if (first_failure != 0) outcome.code = first_failure;
  return outcome;
}

}  // namespace pdfcodecs::frame
