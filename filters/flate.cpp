/*
 * Wraps zlib's z_stream in DZip, which keeps the stream record in its own storage, sends zlib's
 * allocations through MKallocI and MKfree, and records whether it was set up to inflate or
 * deflate. ZlibPumpCodec drives one DZip for frame::RunBlockPump: the pump hands it input and
 * output blocks and calls Run until it needs input, has a full output, finishes or fails. The
 * codec also records whether a failure was bad data or lack of memory. InflateBuff and DeflateBuff
 * each build such a codec and turn the pump's outcome into a result code. A DZip must be
 * initialised in one direction before Procceed, Reset or End do anything; before that they return
 * -1.
 */
#include "pdfcodecs/filters/flate.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "frame/block_pump.h"
#include "pdfcodecs/result_codes.h"

inline z_stream_s* DZip::Stream() const {
  // The z_stream was built with placement new inside the byte array stream_, so std::launder is
  // needed to reach it. The const_cast lets the const getters use the same pointer.
  return std::launder(reinterpret_cast<z_stream*>(const_cast<unsigned char*>(stream_)));
}

DZip::DZip() {
  static_assert(sizeof(z_stream) == kStreamRecordBytes && alignof(z_stream) <= alignof(void*),
                "the stream record's room in DZip no longer fits zlib's z_stream");
  // Value-initialisation zeroes every field; the allocator hooks and opaque are then set before
  // any zlib init call reads them.
  z_stream* stream = new (stream_) z_stream{};
  stream->zalloc = &DZip::zalloc;
  stream->zfree = &DZip::zfree;
  stream->opaque = this;
}

DZip::~DZip() {
  // End runs only after a successful init, so a DZip that never started is destroyed without
  // calling zlib.
  if (mode_ != kNone && Initialised()) End();
}

void* DZip::zalloc(void*, unsigned int items, unsigned int size) {
  // The count is widened to size_t before multiplying, so where size_t is wider a product beyond
  // unsigned int does not wrap.
  return MKallocI(static_cast<std::size_t>(items) * size, 0xFF);
}

void DZip::zfree(void*, void* block) { MKfree(block); }

std::int32_t DZip::InitDecompress(std::uint32_t window_bits) {
  // A second InitDecompress fails rather than starting the stream again.
  if (Initialised()) return -1;
  int result = inflateInit2(Stream(), static_cast<int>(window_bits));
  if (result == Z_OK) {
    flags_ |= kInitialised;
    mode_ = kDecompressing;
  }
  return result;
}

std::int32_t DZip::InitCompress(std::int32_t level, std::int32_t method, std::int32_t window_bits,
                                std::int32_t memory_level, std::int32_t strategy) {
  // On a stream that is already set up, only the level changes (strategy 0), and the other
  // arguments are ignored.
  if (Initialised()) return deflateParams(Stream(), level, 0);
  int result = deflateInit2(Stream(), level, method, window_bits, memory_level, strategy);
  if (result == Z_OK) {
    flags_ |= kInitialised;
    mode_ = kCompressing;
  }
  return result;
}

void DZip::SetInBuffer(const std::uint8_t* input, std::uint32_t size) {
  Stream()->next_in = const_cast<Bytef*>(input);
  Stream()->avail_in = size;
}

void DZip::SetOutBuffer(std::uint8_t* output, std::uint32_t size) {
  Stream()->next_out = output;
  Stream()->avail_out = size;
}

std::uint32_t DZip::GetAvailIn() const { return Stream()->avail_in; }
std::uint32_t DZip::GetAvailOut() const { return Stream()->avail_out; }
void DZip::SetAvailIn(std::uint32_t size) { Stream()->avail_in = size; }
void DZip::SetAvailOut(std::uint32_t size) { Stream()->avail_out = size; }

std::int32_t DZip::Compress(std::int32_t flush) { return deflate(Stream(), flush); }
std::int32_t DZip::Decompress(std::int32_t flush) { return inflate(Stream(), flush); }

std::int32_t DZip::Procceed(std::int32_t flush) {
  if (!Initialised()) return -1;
  return mode_ == kCompressing ? Compress(flush) : Decompress(flush);
}

std::int32_t DZip::DecompressSync() { return inflateSync(Stream()); }

std::int32_t DZip::Reset() {
  if (!Initialised()) return -1;
  return mode_ == kCompressing ? deflateReset(Stream()) : inflateReset(Stream());
}

std::int32_t DZip::End() {
  if (!Initialised()) return -1;
  int result = mode_ == kCompressing ? deflateEnd(Stream()) : inflateEnd(Stream());
  // The flag is cleared even when zlib's end call reports an error, so the destructor never ends
  // the stream twice.
  flags_ &= ~static_cast<std::uint32_t>(kInitialised);
  mode_ = kNone;
  return result;
}

std::uint32_t QK_crc32(std::uint32_t crc, const std::uint8_t* data, std::uint32_t length) {
  // Null data yields 0 whatever crc was passed in.
  if (!data) return 0;
  return static_cast<std::uint32_t>(crc32(crc, data, length));
}

namespace {

using namespace pdfcodecs;
using frame::CodecAnswer;

constexpr std::uint32_t kBlock = 16384;

// Adapts a DZip to the pump, in either direction.
class ZlibPumpCodec : public frame::PumpCodec {
 public:
  // level < 0 with inflate; otherwise the deflate level.
  ZlibPumpCodec(bool inflating, std::int32_t level, std::int32_t count)
      : inflating_(inflating), level_(level), count_(count) {}

  bool Start(std::uint8_t* output, std::size_t output_size) override {
    // Deflating zero bytes is refused before zlib is set up.
    if (!inflating_ && count_ == 0) {
      // zlib is asked to progress on no input at all; reported as for any
      // zlib failure, with nothing written.
      data_error_ = true;
      return false;
    }
    // 15 window bits mean a zlib header and the largest window; deflate also uses memory level 9
    // and strategy 0.
    int started = inflating_ ? zip_.InitDecompress(15) : zip_.InitCompress(level_, Z_DEFLATED, 15, 9, 0);
    if (started == Z_MEM_ERROR) {
      out_of_memory_ = true;
      return false;
    }
    if (started != Z_OK) {
      data_error_ = true;  // an invalid level
      return false;
    }
    SetOutput(output, output_size);
    return true;
  }
  void SetInput(const std::uint8_t* input, std::size_t size) override {
    zip_.SetInBuffer(input, static_cast<std::uint32_t>(size));
  }
  void EndOfInput() override { input_ended_ = true; }
  void SetOutput(std::uint8_t* output, std::size_t size) override {
    output_size_ = static_cast<std::uint32_t>(size);
    zip_.SetOutBuffer(output, output_size_);
  }
  // Nothing of a failed deflate is written; inflated bytes always are.
  std::size_t OutputUsed() const override {
    // After a deflate error this reports 0 bytes, so the pump writes nothing of it.
    return (data_error_ && !inflating_) ? 0 : output_size_ - zip_.GetAvailOut();
  }

  CodecAnswer Run() override {
    for (;;) {
      // A full output is reported before zlib is called again, so zlib never runs with no room to
      // write.
      if (zip_.GetAvailOut() == 0) return CodecAnswer::kOutputFull;
      if (zip_.GetAvailIn() == 0 && !input_ended_) return CodecAnswer::kNeedInput;
      // Inflating never asks zlib to finish: with Z_FINISH, zlib reports a
      // full output block as an error, which would lose the rest.
      int flush = (!inflating_ && input_ended_) ? Z_FINISH : Z_NO_FLUSH;
      int result = zip_.Procceed(flush);
      // The codec finishes as soon as zlib reports the stream's end, whatever input is left in the
      // block.
      if (result == Z_STREAM_END) return CodecAnswer::kFinished;
      if (result == Z_MEM_ERROR) {  // zlib allocates its window lazily
        out_of_memory_ = true;
        return CodecAnswer::kCorrupt;
      }
      if (result != Z_OK) {
        // Z_BUF_ERROR here means no progress: the data broke off. A stream
        // that needs a preset dictionary cannot be inflated either.
        data_error_ = true;
        return CodecAnswer::kCorrupt;
      }
    }
  }

  bool DataError() const { return data_error_; }
  bool OutOfMemory() const override { return out_of_memory_; }

 private:
  DZip zip_;
  bool inflating_;
  std::int32_t level_;
  std::int32_t count_;
  std::uint32_t output_size_ = 0;
  bool input_ended_ = false;
  bool data_error_ = false;
  bool out_of_memory_ = false;
};

frame::PumpOutcome Pump(QKIO* out, QKIO* in, std::int64_t position, std::int32_t count,
                        ZlibPumpCodec& codec) {
  // Input and output blocks are both 16384 bytes; the two result codes are what the pump gives for
  // lack of memory and for a corrupt stream.
  const frame::PumpSettings settings{position, static_cast<std::uint64_t>(count), kBlock, kBlock,
                                     rc::kOutOfMemory, rc::kCorruptData};
  return frame::RunBlockPump(out, in, settings, codec);
}

}  // namespace

QKRESULT InflateBuff(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (count < 0) return rc::kInvalidArgument;
  ZlibPumpCodec codec(true, -1, count);
  frame::PumpOutcome outcome = Pump(out, in, position, count, codec);
  // A failed last write must not pass for partial success.
  if (outcome.stream_failure != 0) return outcome.stream_failure;
  // Corrupt data is reported as kCorruptAfterOutput once some bytes have been written, and as
  // kCorruptData when nothing was. An out-of-memory failure keeps the pump's own code.
  if (codec.DataError() && outcome.code == rc::kCorruptData) {
    return outcome.bytes_written > 0 ? rc::kCorruptAfterOutput : rc::kCorruptData;
  }
  return outcome.code;
}

QKRESULT DeflateBuff(QKIO* out, QKIO* in, std::int32_t level, std::int32_t count, std::int64_t position) {
  if (count < 0) return rc::kInvalidArgument;
  ZlibPumpCodec codec(false, level, count);
  return Pump(out, in, position, count, codec).code;
}
