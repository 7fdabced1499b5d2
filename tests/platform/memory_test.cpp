/*
 * Exercises the allocation runtime through the test hooks, which can make a chosen allocation fail
 * once and count live blocks across every allocation and free. The checks cover plain allocation,
 * resizing, and class-level new and delete for types derived from MKAllocated. They also cover
 * DString, whose assign and append must leave the old text in place when memory runs out.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdfcodecs/platform/dstring.h"
#include "pdfcodecs/platform/memory.h"
#include "allocation_hooks.h"

namespace {

TEST(MKMemory, NthAllocationFailsOnceThenRecovers) {
  // Counting starts from this call, so the second allocation after it is the one that fails; the
  // third succeeds again.
  mk_testing::FailNthAllocation(2);
  void* first = MKallocI(16, 0xFF);
  void* second = MKallocI(16, 0xFF);
  void* third = MKallocI(16, 0xFF);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  MKfree(first);
  MKfree(third);
}

TEST(MKMemory, LiveBlocksCountsAllocationsAndFrees) {
  const auto before = mk_testing::LiveBlocks();
  // MKfree and MKreallocI must accept this block like any other.
  void* block = MKallocI(0, 0xFF);  // a zero-size block is still a block
  ASSERT_NE(block, nullptr);
  // Resizing replaces or grows the block rather than adding one, so the count stays at one more
  // than before.
  block = MKreallocI(block, 1 << 20, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(mk_testing::LiveBlocks(), before + 1);
  MKfree(block);
  // Freeing null is accepted and leaves the count unchanged.
  MKfree(nullptr);
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(MKMemory, FailedReallocKeepsTheBlock) {
  auto* block = static_cast<char*>(MKallocI(4, 0xFF));
  block[0] = 'x';
  mk_testing::FailNthAllocation(1);
  // A failed resize returns null but leaves the old block valid with its data, so callers must
  // keep the old pointer until a resize succeeds.
  EXPECT_EQ(MKreallocI(block, 64, 0), nullptr);
  EXPECT_EQ(block[0], 'x');
  MKfree(block);
}

struct Tracked : MKAllocated {
  int value = 7;
};

TEST(MKMemory, ClassOperatorsUseTheRuntime) {
  const auto before = mk_testing::LiveBlocks();
  auto* object = new Tracked;
  // An array of three objects is one allocation, so the two news add exactly two blocks.
  auto* array = new Tracked[3];
  EXPECT_EQ(mk_testing::LiveBlocks(), before + 2);
  delete object;
  delete[] array;
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

TEST(DStringTest, AssignAppendCopy) {
  DString s;
  EXPECT_STREQ(s.c_str(), "");
  ASSERT_EQ(s.Assign("abc"), 0);
  // Only the first two characters of the argument are taken, giving abcde.
  ASSERT_EQ(s.Append("defg", 2), 0);
  EXPECT_STREQ(s.c_str(), "abcde");
  DString copy(s);
  // Clearing the source shows the copy owns its own buffer.
  s.Clear();
  EXPECT_STREQ(copy.c_str(), "abcde");
  EXPECT_EQ(copy.Length(), 5u);

  mk_testing::FailNthAllocation(1);
  EXPECT_EQ(copy.Assign("zz"), pdfcodecs::platform::rc::kOutOfMemory);
  EXPECT_STREQ(copy.c_str(), "abcde");  // unchanged on failure
}

// Appending a string's own text (all of it or a tail) survives the growth.
TEST(DStringTest, AppendsItsOwnText) {
  for (std::size_t from : {std::size_t{0}, std::size_t{100}}) {
    DString s;
    const std::string text(300, 'q');
    ASSERT_EQ(s.Assign((text + "end").c_str()), 0);
    // The source points into the string's own buffer, 303 or 203 characters long, so appending it
    // grows that buffer while it is still being read; the result is 606 or 506 characters.
    ASSERT_EQ(s.Append(s.c_str() + from), 0);
    EXPECT_EQ(std::string(s.c_str()), text + "end" + text.substr(from) + "end") << from;
  }
}

}  // namespace
