#include "pdfcodecs/filters/run_length.h"

#include <algorithm>
#include <cstring>

#include "frame/stream_io.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;

constexpr std::uint32_t kRing = 512;
constexpr std::uint32_t kLongestRun = 128;
constexpr std::uint8_t kEndOfData = 0x80;

// The encoder's input passes through a ring of 512 bytes so that a pending
// literal run can be written straight from it, without a second copy.
class RunLengthEncoder {
 public:
  RunLengthEncoder(QKIO* out, QKIO* in, std::uint32_t count) : out_(out), in_(in), remaining_(count) {}

  QKRESULT Run() {
    while (examined_ < read_ || remaining_ > 0) {
      if (examined_ == read_) {
        if (QKRESULT failed = Refill()) return failed;
      }
      // examined_ is b's index while b is taken, so a pending run ends there.
      if (QKRESULT failed = Take(ring_[examined_ % kRing])) return failed;
      ++examined_;
    }
    if (QKRESULT failed = EmitPending()) return failed;
    return frame::WriteAll(out_, &kEndOfData, 1);
  }

 private:
  // Reads min(ring - pending, remaining) bytes, split at the ring's end,
  // so that the bytes of the pending run are never overwritten.
  QKRESULT Refill() {
    std::uint32_t n = std::min(kRing - pending_, remaining_);
    std::uint32_t at = read_ % kRing;
    std::uint32_t first = std::min(n, kRing - at);
    if (QKRESULT failed = frame::ReadExactly(in_, ring_ + at, first)) return failed;
    if (n > first) {
      if (QKRESULT failed = frame::ReadExactly(in_, ring_, n - first)) return failed;
    }
    read_ += n;
    remaining_ -= n;
    return 0;
  }

  QKRESULT Take(std::uint8_t b) {
    if (pending_ == kLongestRun) {
      if (QKRESULT failed = EmitPending()) return failed;
    }
    if (pending_ == 0) {
      StartRepeat(b, 1);
      return 0;
    }
    if (repeat_) {
      if (b == last_) {
        ++pending_;
      } else if (pending_ == 1) {
        repeat_ = false;
        pending_ = 2;
        last_ = b;
      } else {
        if (QKRESULT failed = EmitPending()) return failed;
        StartRepeat(b, 1);
      }
      return 0;
    }
    if (b != last_) {
      ++pending_;
      last_ = b;
      return 0;
    }
    // The last literal byte and b form a pair: it leaves the literal run and
    // starts a repeat run with b.
    --pending_;
    if (QKRESULT failed = EmitLiteral(examined_ - 1)) return failed;
    StartRepeat(b, 2);
    return 0;
  }

  void StartRepeat(std::uint8_t b, std::uint32_t n) {
    repeat_ = true;
    pending_ = n;
    last_ = b;
  }

  QKRESULT EmitPending() {
    if (pending_ == 0) return 0;
    if (!repeat_ || pending_ == 1) return EmitLiteral(examined_);
    std::uint8_t run[2] = {static_cast<std::uint8_t>(257 - pending_), last_};
    pending_ = 0;
    return frame::WriteAll(out_, run, 2);
  }

  // Writes the pending run as a literal whose last byte lies just before
  // input index `end`.
  QKRESULT EmitLiteral(std::uint64_t end) {
    std::uint32_t n = pending_;
    pending_ = 0;
    std::uint8_t length = static_cast<std::uint8_t>(n - 1);
    if (QKRESULT failed = frame::WriteAll(out_, &length, 1)) return failed;
    std::uint32_t at = static_cast<std::uint32_t>((end - n) % kRing);
    std::uint32_t first = std::min(n, kRing - at);
    if (QKRESULT failed = frame::WriteAll(out_, ring_ + at, first)) return failed;
    if (n > first) return frame::WriteAll(out_, ring_, n - first);
    return 0;
  }

  QKIO* out_;
  QKIO* in_;
  std::uint32_t remaining_;
  std::uint64_t read_ = 0;      // bytes read into the ring so far
  std::uint64_t examined_ = 0;  // bytes taken into runs so far
  std::uint32_t pending_ = 0;   // length of the pending run, 0..128
  bool repeat_ = true;
  std::uint8_t last_ = 0;       // last byte taken into the pending run
  std::uint8_t ring_[kRing];
};

}  // namespace

QKRESULT rle_encode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (count < 1) return rc::kInvalidArgument;
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  RunLengthEncoder encoder(out, in, static_cast<std::uint32_t>(count));
  return encoder.Run();
}

QKRESULT rle_decode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  std::int32_t remaining = count;
  std::uint8_t run[kLongestRun];
  // The byte all of `run` holds, if any: back-to-back repeats of one byte
  // (flat image areas) then need no fill at all. A whole-buffer fill of a
  // constant size compiles to a few vector stores, cheaper than a fill of
  // the run's length.
  bool run_filled = false;
  std::uint8_t fill_byte = 0;
  while (remaining > 0) {
    std::uint8_t length;
    if (QKRESULT failed = frame::ReadExactly(in, &length, 1)) return failed;
    --remaining;
    if (length == kEndOfData) return 0;
    if (remaining == 0) return rc::kCorruptData;
    if (length < kEndOfData) {
      std::int32_t n = length + 1;
      if (n > remaining) return rc::kCorruptData;
      run_filled = false;
      if (QKRESULT failed = frame::ReadExactly(in, run, static_cast<std::uint32_t>(n))) return failed;
      if (QKRESULT failed = frame::WriteAll(out, run, static_cast<std::uint32_t>(n))) return failed;
      remaining -= n;
    } else {
      std::uint8_t b;
      if (QKRESULT failed = frame::ReadExactly(in, &b, 1)) return failed;
      --remaining;
      std::uint32_t n = 257u - length;
      if (!run_filled || fill_byte != b) {
        std::memset(run, b, kLongestRun);
        run_filled = true;
        fill_byte = b;
      }
      if (QKRESULT failed = frame::WriteAll(out, run, n)) return failed;
    }
  }
  return 0;
}
