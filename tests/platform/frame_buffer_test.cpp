// DMemoryFrameBuffer and DCallback: the pieces the BMP decoder writes into.
#include "pdfcodecs/platform/frame_buffer.h"

#include <gtest/gtest.h>

#include "pdfcodecs/platform/callback.h"

namespace {

TEST(MemoryFrameBuffer, RowsLockByIndexAndStridesRoundToFourBytes) {
  // Each expected stride is the row's bit count rounded up to whole bytes, then up to a multiple
  // of four. For example, 33 pixels at 1 bit need 5 bytes, padded to 8, and 5 pixels at 24 bits
  // need 15 bytes, padded to 16.
  struct Case {
    std::uint32_t width, bpp;
    std::size_t stride;
  } cases[] = {{1, 1, 4}, {33, 1, 8}, {3, 8, 4}, {5, 24, 16}, {2, 32, 8}};
  for (const Case& c : cases) {
    DMemoryFrameBuffer frame(c.width, 3, c.bpp);
    ASSERT_TRUE(frame.Allocated());
    EXPECT_EQ(frame.Stride(), c.stride);
    DBitsData bits;
    // Preset to a nonzero value so the check below shows that LockRow writes zero into it for a
    // memory buffer.
    std::uint32_t extra = 7;
    std::uint8_t* row = frame.LockRow(2, DFrameBuffer::kLockWrite, &bits, &extra);
    ASSERT_EQ(row, frame.Row(2));
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(bits.row, 2u);
    EXPECT_EQ(bits.bytes, c.stride);
    row[0] = 0xAB;
    frame.UnlockRow(&bits);
    EXPECT_EQ(bits.bits, nullptr);
    EXPECT_EQ(frame.Row(2)[0], 0xAB);
    EXPECT_EQ(frame.Unlocks(), 1u);
    frame.UnlockRow(&bits);  // nothing locked: not counted
    EXPECT_EQ(frame.Unlocks(), 1u);
    // With three rows the valid indices are 0 to 2, so index 3 is refused with a null pointer.
    EXPECT_EQ(frame.LockRow(3, DFrameBuffer::kLockWrite, &bits, nullptr), nullptr);
  }
}

TEST(MemoryFrameBuffer, SizesBeyondMemoryAreRefused) {
  DMemoryFrameBuffer wide(0xFFFFFFFFu, 2, 32);  // a row longer than 32 bits can count
  EXPECT_FALSE(wide.Allocated());
  DBitsData bits;
  EXPECT_EQ(wide.LockRow(0, DFrameBuffer::kLockWrite, &bits, nullptr), nullptr);
  // Each row alone is 2^32 bytes here, and with 0xFFFFFFFF rows the total comes just under 2^64
  // bytes, which no allocation can supply.
  DMemoryFrameBuffer huge(0x40000000u, 0xFFFFFFFFu, 32);
  EXPECT_FALSE(huge.Allocated());
}

TEST(Callback, TicksAddUp) {
  struct Counting : DCallback {
    std::uint32_t last = 0;
    std::int32_t OnTick(std::uint32_t n) override {
      last = n;
      return 5;
    }
  } progress;
  // Tick returns whatever OnTick returns. Ticks keeps the running sum (1 + 40 = 41) and Calls the
  // number of calls, while OnTick receives only that call's count, 40 on the second.
  EXPECT_EQ(progress.Tick(1), 5);
  EXPECT_EQ(progress.Tick(40), 5);
  EXPECT_EQ(progress.Ticks(), 41u);
  EXPECT_EQ(progress.Calls(), 2u);
  EXPECT_EQ(progress.last, 40u);
}

}  // namespace
