// The pump's contract, with a toy codec that writes every input byte twice,
// ends at 0xFF and calls 0xEE corrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "frame/block_pump.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "allocation_hooks.h"

namespace {

using pdfcodecs::frame::CodecAnswer;
using pdfcodecs::frame::PumpSettings;
using pdfcodecs::frame::RunBlockPump;
using testsupport::RecordingStream;

// The pump's own out-of-memory and corrupt codes, passed to it through Settings. The tests expect
// it to return them for its own failures.
constexpr QKRESULT kOom = pdfcodecs::rc::kOutOfMemory;
constexpr QKRESULT kCorrupt = pdfcodecs::rc::kCorruptData;

// Run keeps its state between calls. It first emits the pending copies of the current byte and
// returns kOutputFull if the buffer fills mid-pair. Then it takes the next input byte: 0xFF
// finishes, 0xEE is corrupt, and anything else schedules two copies. When the input is used up, it
// reports kFinished only after EndOfInput, and only if ignores_end_of_input is false.
class DoublingCodec : public pdfcodecs::frame::PumpCodec {
 public:
  bool refuse_start = false;
  bool ignores_end_of_input = false;
  std::vector<std::uint8_t> seen;  // every input byte handed over

  bool Start(std::uint8_t* out, std::size_t size) override {
    SetOutput(out, size);
    return !refuse_start;
  }
  void SetInput(const std::uint8_t* in, std::size_t size) override {
    in_ = in;
    in_left_ = size;
    seen.insert(seen.end(), in, in + size);
  }
  void EndOfInput() override { ended_ = true; }
  // Resetting used_ makes OutputUsed count only the bytes written since the latest buffer was
  // handed over.
  void SetOutput(std::uint8_t* out, std::size_t size) override {
    out_ = out;
    out_size_ = size;
    used_ = 0;
  }
  CodecAnswer Run() override {
    for (;;) {
      if (pending_ > 0) {
        if (used_ == out_size_) return CodecAnswer::kOutputFull;
        out_[used_++] = byte_;
        --pending_;
        continue;
      }
      if (in_left_ == 0) return ended_ && !ignores_end_of_input ? CodecAnswer::kFinished : CodecAnswer::kNeedInput;
      byte_ = *in_++;
      --in_left_;
      if (byte_ == 0xFF) return CodecAnswer::kFinished;
      if (byte_ == 0xEE) return CodecAnswer::kCorrupt;
      pending_ = 2;
    }
  }
  std::size_t OutputUsed() const override { return used_; }

 private:
  const std::uint8_t* in_ = nullptr;
  std::size_t in_left_ = 0;
  std::uint8_t* out_ = nullptr;
  std::size_t out_size_ = 0, used_ = 0;
  std::uint8_t byte_ = 0;
  int pending_ = 0;
  bool ended_ = false;
};

std::vector<std::uint8_t> Ramp(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 200);
  return v;
}

std::vector<std::uint8_t> Doubled(const std::vector<std::uint8_t>& v) {
  std::vector<std::uint8_t> out;
  for (auto b : v) out.insert(out.end(), 2, b);
  return out;
}

// The fields after position and count are 16 and 10. The first test confirms the pump reads at
// most 16 bytes and writes blocks of 10, and the last two fields are the codes the pump returns
// for its own failures.
PumpSettings Settings(std::int64_t position, std::uint64_t count) {
  return PumpSettings{position, count, 16, 10, kOom, kCorrupt};
}

TEST(BlockPump, ReadsOnlyTheRangeAndWritesFullBlocksThenTheTail) {
  auto data = Ramp(100);
  RecordingStream in(data), out;
  DoublingCodec codec;
  // Bytes 7 to 47 are 41 bytes, which the codec doubles to 82. That is eight full writes of 10 and
  // a tail of 2, as the last two checks expect.
  auto outcome = RunBlockPump(&out, &in, Settings(7, 41), codec);
  ASSERT_EQ(outcome.code, 0);
  std::vector<std::uint8_t> range(data.begin() + 7, data.begin() + 48);
  EXPECT_EQ(codec.seen, range);  // the codec sees exactly what was read
  EXPECT_EQ(out.Written(), Doubled(range));
  EXPECT_EQ(outcome.bytes_written, 82u);
  EXPECT_EQ(in.ReadEnd(), 48u);
  EXPECT_EQ(in.Calls().front().op, "Seek");
  for (const auto& call : in.Calls()) {
    if (call.op == "Read") {
      EXPECT_LE(call.arg, 16);
    }
  }
  for (std::size_t i = 0; i + 1 < out.Calls().size(); ++i) EXPECT_EQ(out.Calls()[i].arg, 10);
  EXPECT_EQ(out.Calls().back().arg, 2);
}

TEST(BlockPump, FailingSeekReturnsItsCodeAndTouchesNothing) {
  // LiveBlocks counts outstanding allocations. Comparing it before and after shows the pump freed
  // everything, even on the failure path.
  const auto before = mk_testing::LiveBlocks();
  RecordingStream in(Ramp(10)), out;
  const QKRESULT code = static_cast<QKRESULT>(0x82021234u);
  in.FailCall("Seek", 1, code);
  DoublingCodec codec;
  EXPECT_EQ(RunBlockPump(&out, &in, Settings(0, 10), codec).code, code);
  EXPECT_EQ(in.CountOf("Read"), 0);
  EXPECT_TRUE(out.Calls().empty());
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(BlockPump, StreamFailuresPassThroughUnchanged) {
  const QKRESULT code = static_cast<QKRESULT>(0x82025555u);
  for (const char* op : {"Read", "Write"}) {
    // The first and the second call of each kind are failed, covering a failure before any data
    // has flowed and one after.
    for (int nth : {1, 2}) {
      SCOPED_TRACE(std::string(op) + " #" + std::to_string(nth));
      const auto before = mk_testing::LiveBlocks();
      RecordingStream in(Ramp(64)), out;
      (std::string(op) == "Read" ? in : out).FailCall(op, nth, code);
      DoublingCodec codec;
      EXPECT_EQ(RunBlockPump(&out, &in, Settings(0, 64), codec).code, code);
      EXPECT_EQ(mk_testing::LiveBlocks(), before);
    }
  }
}

TEST(BlockPump, OutOfMemoryReturnsTheFilterCodeAndLeaksNothing) {
  const auto before = mk_testing::LiveBlocks();
  RecordingStream in(Ramp(10)), out;
  DoublingCodec codec;
  // Failing the first allocation must give the pump's out-of-memory code before anything is
  // written.
  mk_testing::FailNthAllocation(1);
  EXPECT_EQ(RunBlockPump(&out, &in, Settings(0, 10), codec).code, kOom);
  EXPECT_TRUE(out.Written().empty());
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(BlockPump, CodecEndingsGiveTheFilterCodesAndKeepDecodedBytes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> input;
    bool refuse_start, ignores_end;
    QKRESULT code;
    std::vector<std::uint8_t> written;
  };
  // Decoded bytes are kept on every ending. After 0xFF the byte 3 is never decoded. Before 0xEE
  // all earlier pairs are written. A codec that refuses to start, or still wants input after the
  // end, gives kCorrupt. Empty input with a count of 0 succeeds and writes nothing.
  const Case cases[] = {
      {"end marker stops reading", {1, 2, 0xFF, 3}, false, false, 0, {1, 1, 2, 2}},
      {"corrupt keeps the tail", {1, 2, 3, 0xEE, 4}, false, false, kCorrupt, {1, 1, 2, 2, 3, 3}},
      {"refusal to start", {1}, true, false, kCorrupt, {}},
      {"wanting input after the end", {1}, false, true, kCorrupt, {1, 1}},
      {"empty input", {}, false, false, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStream in(c.input), out;
    DoublingCodec codec;
    codec.refuse_start = c.refuse_start;
    codec.ignores_end_of_input = c.ignores_end;
    EXPECT_EQ(RunBlockPump(&out, &in, Settings(0, c.input.size()), codec).code, c.code);
    EXPECT_EQ(out.Written(), c.written);
  }
}

}  // namespace

namespace {

TEST(BlockPump, AFailedTailWriteAfterCorruptDataIsStillReported) {
  const QKRESULT code = static_cast<QKRESULT>(0x82024444u);
  RecordingStream in({1, 2, 0xEE}), out;
  out.FailCall("Write", 1, code);
  DoublingCodec codec;
  auto outcome = RunBlockPump(&out, &in, Settings(0, 3), codec);
  // The codec reports corrupt data before the tail write fails. code keeps the first failure, and
  // the write failure is reported separately in stream_failure.
  EXPECT_EQ(outcome.code, kCorrupt);  // the first failure
  EXPECT_EQ(outcome.stream_failure, code);
}

}  // namespace

namespace {

// A codec that cannot get its tables is out of memory, not corrupt.
TEST(BlockPump, ACodecOutOfMemoryGivesTheFilterOutOfMemoryCode) {
  struct StarvedCodec : DoublingCodec {
    // When OutOfMemory returns true, a refused start maps to kOom instead of the kCorrupt that a
    // plain refusal gives.
    bool OutOfMemory() const override { return true; }
  };
  RecordingStream in({1}), out;
  StarvedCodec codec;
  codec.refuse_start = true;
  EXPECT_EQ(RunBlockPump(&out, &in, Settings(0, 1), codec).code, kOom);
}

}  // namespace
