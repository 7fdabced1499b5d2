/*
 * Tests DBlockData, a pixel block that either owns memory from Create or wraps caller memory
 * through Attach with a pitch and an inclusive rectangle. They cover streaming a block into linear
 * targets that fill up, copies clipped to where two rectangles overlap, point and rectangle
 * addressing, and assignment that shares data without taking ownership.
 */
#include "pdfcodecs/jpeg/block_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "pdfcodecs/result_codes.h"

namespace {

namespace rc = pdfcodecs::rc;

TEST(BlockData, StreamsIntoLinearTargetsThatFillUp) {
  DBlockData source;
  // Five by four by three is 60 bytes, so two 30-byte linear targets take it exactly: the first
  // fills and asks for more output, the second finishes it.
  source.Create(5, 4, 3);
  ASSERT_FALSE(source.IsEmpty());
  for (unsigned i = 0; i < 60; ++i) source.data[i] = static_cast<unsigned char>(i);
  std::vector<unsigned char> first(30), second(30);
  DBlockData target;
  target.Attach(first.data(), 30);
  EXPECT_EQ(source.CopyDataTo(target), rc::kJfifNeedOutput);
  target.Attach(second.data(), 30);
  EXPECT_EQ(source.CopyDataTo(target), rc::kDone);
  EXPECT_TRUE(source.IsPosActiveFinished());
  for (unsigned i = 0; i < 30; ++i) {
    EXPECT_EQ(first[i], i);
    EXPECT_EQ(second[i], i + 30);
  }
  DBlockData empty;
  // A target with nothing attached has no room, so the copy again asks for output; copying out of
  // an attached linear block is refused.
  EXPECT_EQ(source.CopyDataTo(empty), rc::kJfifNeedOutput);
  EXPECT_EQ(target.CopyDataTo(source), rc::kNotImplemented);
}

TEST(BlockData, CopiesTheIntersectionOfTwoRectangles) {
  DBlockData source;
  source.Create(4, 4, 1);
  for (unsigned i = 0; i < 16; ++i) source.data[i] = static_cast<unsigned char>(i + 1);
  std::vector<unsigned char> frame(3 * 3, 0);
  DBlockData target;
  target.Attach(frame.data(), 3, 2, 2, 5, 5, 1);  // covers (2,2)-(4,4) of the source
  EXPECT_EQ(source.CopyDataTo(target), rc::kDone);
  // Source row 2 starts at index 8, so its columns 2 and 3 hold 11 and 12; only that 2 x 2 overlap
  // lands in the frame's top-left corner, and the other cells stay 0.
  EXPECT_EQ(frame, (std::vector<unsigned char>{11, 12, 0, 15, 16, 0, 0, 0, 0}));
  DBlockData far;
  far.Attach(frame.data(), 3, 10, 10, 13, 13, 1);
  // No overlap at all still counts as done.
  EXPECT_EQ(source.CopyDataTo(far), rc::kDone);
}

TEST(BlockData, Geometry) {
  unsigned char pixels[64] = {};
  DBlockData b;
  b.Attach(pixels, 8, 10, 20, 18, 28, 1);
  EXPECT_TRUE(b.ContainPoint({18, 28}));  // both ends included
  EXPECT_FALSE(b.ContainPoint({19, 20}));
  tagRECT past{12, 22, 19, 24};
  // Right edge 19 lies past 18, so this rectangle intersects the block but gets no address.
  EXPECT_EQ(b.GetAddressForRect(past), nullptr);
  tagRECT inside{12, 22, 14, 24};
  // (22 - 20) rows of pitch 8 plus (12 - 10) columns gives offset 18.
  EXPECT_EQ(b.GetAddressForRect(inside), pixels + 2 * 8 + 2);
  EXPECT_TRUE(b.IsIntersect(past));
  EXPECT_EQ(b.GetAddressForPoint({11, 21}), pixels + 9);
}

TEST(BlockData, AssignedCopyDoesNotOwn) {
  DBlockData owner;
  owner.Create(2, 2, 1);
  {
    DBlockData copy;
    copy = owner;
    EXPECT_EQ(copy.data, owner.data);
    EXPECT_EQ(copy.owned, 0u);
    copy = copy;
  }
  owner.data[3] = 7;  // still ours after the copy is gone
  EXPECT_EQ(owner.owned, 1u);
}

}  // namespace
