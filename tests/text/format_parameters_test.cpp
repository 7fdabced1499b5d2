/*
 * Tests Fill_FormatParameters. With a null block it returns the bytes needed to flatten a
 * parameter list. Given a block, it writes the header, the records and all pointed-to data into
 * that one block, with pointers aimed inside it. Each test asks for the size first, fills a block
 * of exactly that size, and reads the records back with memcpy. Totals past the 32-bit range and
 * lists nested too deeply, or containing themselves, return kInvalidArgument instead.
 */
#include "pdfcodecs/text/format_parameters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "pdfcodecs/result_codes.h"

namespace {

// kHeader is the list's bytes before its first record, and kRecord is the size of one record.
constexpr std::size_t kHeader = offsetof(FormatParameterList, parameters);
constexpr std::size_t kRecord = sizeof(FormatParameter);

// A block of bytes aligned for the records.
struct Block {
  // The 0xA5 fill shows which bytes were never written. The uint64 storage gives 8-byte alignment,
  // and one extra word adds slack; for example n = 20 gives 3 + 1 = 4 words.
  explicit Block(std::size_t n) : words((n + 7) / 8 + 1, 0xA5A5A5A5A5A5A5A5u) {}
  FormatParameterList* List() { return reinterpret_cast<FormatParameterList*>(words.data()); }
  unsigned char* Bytes() { return reinterpret_cast<unsigned char*>(words.data()); }
  std::vector<std::uint64_t> words;
};

TEST(FormatParameters, EmptyListAndSmallBlock) {
  // An empty list with no block still reports the header size.
  EXPECT_EQ(Fill_FormatParameters(nullptr, nullptr, 0, 0), static_cast<std::int32_t>(kHeader));
  Block block(8);
  EXPECT_EQ(Fill_FormatParameters(block.List(), nullptr, 0, static_cast<std::uint32_t>(kHeader)),
            static_cast<std::int32_t>(kHeader));
  EXPECT_EQ(block.List()->count, 0u);

  std::uint32_t values[3] = {1, 2, 3};
  FormatParameter p{7, 3, 4, &values[1], values, u"ab"};
  const auto size = static_cast<std::uint32_t>(Fill_FormatParameters(nullptr, &p, 1, 0));
  // Worked size: u"ab" with its terminator is 3 × 2 = 6 bytes, and three type-4 values take 12, so
  // type-4 items are 4 bytes each.
  EXPECT_EQ(size, kHeader + kRecord + 6 + 12);
  Block small(size);
  // A capacity one byte short still returns the full needed size and writes nothing.
  EXPECT_EQ(Fill_FormatParameters(small.List(), &p, 1, size - 1), static_cast<std::int32_t>(size));
  EXPECT_EQ(small.words[0], 0xA5A5A5A5A5A5A5A5u);  // untouched
}

TEST(FormatParameters, ArraysCurrentAndNames) {
  std::uint32_t values[3] = {10, 20, 30};
  std::uint32_t fallback = 77;
  const char16_t* strings[2] = {u"one", nullptr};
  std::uint64_t wide[2] = {0x1122334455667788u, 9};
  FormatParameter list[4] = {
      {1, 3, 4, &values[1], values, u"ab"},
      {2, 2, 2, nullptr, strings, nullptr},
      {3, 2, 5, &wide[1], wide, nullptr},
      {4, 1, 6, &fallback, wide, nullptr},
  };
  const auto size = static_cast<std::uint32_t>(Fill_FormatParameters(nullptr, list, 4, 0));
  // The type-2 strings take a two-entry pointer array, then "one" with its terminator (8 bytes),
  // then the null string copied as a lone terminator (2 bytes).
  const std::size_t strings_bytes = 2 * sizeof(char16_t*) + 8 + 2;
  // The last terms come from the type-6 record: one 8-byte item (8), then its 4-byte current value
  // (4), copied separately because fallback lies outside data.
  EXPECT_EQ(size, kHeader + 4 * kRecord + 6 + 12 + strings_bytes + 16 + 8 + 4);
  Block block(size);
  ASSERT_EQ(Fill_FormatParameters(block.List(), list, 4, size), static_cast<std::int32_t>(size));
  // Zeroing the source after filling shows the block holds copies, not pointers back into values.
  std::memset(values, 0, sizeof values);  // the copy stands on its own
  FormatParameter* out = block.List()->parameters;
  unsigned char* base = block.Bytes();
  EXPECT_EQ(block.List()->count, 4u);
  EXPECT_EQ(std::u16string(out[0].name), u"ab");
  std::uint32_t second;
  std::memcpy(&second, out[0].current, 4);
  EXPECT_EQ(second, 20u);
  // current keeps its offset within the copied data: &values[1] is 4 bytes into values, so the
  // copy's current is data + 4.
  EXPECT_EQ(static_cast<unsigned char*>(out[0].current), static_cast<unsigned char*>(out[0].data) + 4);

  // The strings follow their pointer array; the 8-byte elements follow the
  // strings directly.
  auto* pointers = static_cast<unsigned char*>(out[1].data);
  const char16_t* first;
  std::memcpy(&first, pointers, sizeof first);
  EXPECT_EQ(std::u16string(first), u"one");
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(first), pointers + 2 * sizeof(char16_t*));
  EXPECT_EQ(static_cast<unsigned char*>(out[2].data), pointers + strings_bytes);
  EXPECT_EQ(static_cast<unsigned char*>(out[2].current), static_cast<unsigned char*>(out[2].data) + 8);
  std::uint32_t copied_default;
  std::memcpy(&copied_default, out[3].current, 4);
  EXPECT_EQ(copied_default, 77u);
  EXPECT_EQ(static_cast<unsigned char*>(out[3].current), static_cast<unsigned char*>(out[3].data) + 8);
  // The separately copied current value ends exactly at the end of the block.
  EXPECT_EQ(static_cast<unsigned char*>(out[3].current) + 4, base + size);
}

TEST(FormatParameters, NestedLists) {
  std::uint8_t bytes[2] = {5, 6};
  FormatParameter inner[1] = {{9, 2, 1, nullptr, bytes, u"in"}};
  FormatValueListString items[2] = {{1, 1, inner, u"x"}, {2, 0, nullptr, nullptr}};
  FormatParameter outer{1, 2, 10, &items[1], items, nullptr};
  const auto size = static_cast<std::uint32_t>(Fill_FormatParameters(nullptr, &outer, 1, 0));
  // The inner list flattens to its own header, one record, u"in" (6 bytes) and two 1-byte items (2
  // bytes).
  const std::size_t nested = kHeader + kRecord + 6 + 2;
  // Among the added terms, u"x" with its terminator is 4 bytes, and the trailing 2 hold the second
  // item's null text as an empty string.
  EXPECT_EQ(size, kHeader + kRecord + 2 * sizeof(FormatValueListString) + nested + 4 + kHeader + 2);
  Block block(size);
  ASSERT_EQ(Fill_FormatParameters(block.List(), &outer, 1, size), static_cast<std::int32_t>(size));
  FormatValueListString copy[2];
  std::memcpy(copy, block.List()->parameters[0].data, sizeof copy);
  EXPECT_EQ(std::u16string(copy[0].text), u"x");
  FormatParameter nested_record;
  std::memcpy(&nested_record, copy[0].list, sizeof nested_record);
  EXPECT_EQ(nested_record.id, 9u);
  EXPECT_EQ(std::u16string(nested_record.name), u"in");
  EXPECT_EQ(static_cast<std::uint8_t*>(nested_record.data)[1], 6);
  EXPECT_EQ(copy[1].list, nullptr);
  // A null text comes back as an empty string, while a null list stays null.
  EXPECT_EQ(std::u16string(copy[1].text), u"");
  EXPECT_EQ(static_cast<unsigned char*>(block.List()->parameters[0].current),
            static_cast<unsigned char*>(block.List()->parameters[0].data) + sizeof(FormatValueListString));
}

// Sizes that a 32-bit result cannot hold, and lists nested too deeply (or
// containing themselves), fail with a negative code and leave the block alone.
TEST(FormatParameters, OversizedOrTooDeepListsFail) {
  std::uint8_t byte = 1;
  FormatParameter huge_bytes{1, 0xFFFFFFFFu, 1, nullptr, &byte, nullptr};
  FormatParameter half_bytes{1, 0x80000000u, 1, nullptr, &byte, nullptr};
  // 0x10000000 items of 16 bytes is 2^32 bytes, one past what 32 bits can hold.
  FormatParameter wide_items{1, 0x10000000u, 7, nullptr, &byte, nullptr};
  // 0x7FFFFFF0 is close to INT32_MAX, so the total fails once it is counted inside the enclosing
  // type-9 list.
  FormatParameter nested_big{1, 0x7FFFFFF0u, 11, nullptr, &byte, nullptr};
  FormatValueList holds_big{0, 1, &nested_big};
  FormatParameter outer_big{2, 1, 9, nullptr, &holds_big, nullptr};
  // A type-9 list whose only item points back at the list itself.
  FormatParameter self{3, 1, 9, nullptr, nullptr, nullptr};
  FormatValueList loop{0, 1, &self};
  // Setting data after construction makes the list's only item point back at the record that holds
  // it.
  self.data = &loop;
  struct Case {
    const char* name;
    const FormatParameter* list;
  };
  for (const Case c : {Case{"count 0xFFFFFFFF", &huge_bytes}, Case{"count 0x80000000", &half_bytes},
                       Case{"16-byte items", &wide_items}, Case{"nested", &outer_big}, Case{"self", &self}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fill_FormatParameters(nullptr, c.list, 1, 0), pdfcodecs::rc::kInvalidArgument);
    Block block(64);
    EXPECT_EQ(Fill_FormatParameters(block.List(), c.list, 1, 64), pdfcodecs::rc::kInvalidArgument);
    // The first word still holding the fill pattern shows the failed call wrote nothing.
    EXPECT_EQ(block.words[0], 0xA5A5A5A5A5A5A5A5u);
  }
}

// Nesting up to the documented depth works; one level more fails.
TEST(FormatParameters, NestingDepthLimit) {
  // Builds a chain in which each type-9 record holds one FormatValueList pointing at the next
  // record, ending in a record with a single 1-byte item; levels is the number of type-9 records.
  auto chain_size = [](std::uint32_t levels) {
    std::vector<FormatParameter> params(levels + 1);
    std::vector<FormatValueList> items(levels);
    std::uint8_t byte = 9;
    params[levels] = {levels, 1, 1, nullptr, &byte, nullptr};
    // The loop fills from the end so each record points at a successor that is already set.
    // Writing i-- > 0 runs i from levels - 1 down to 0 without unsigned wraparound.
    for (std::uint32_t i = levels; i-- > 0;) {
      items[i] = {i, 1, &params[i + 1]};
      params[i] = {i, 1, 9, nullptr, &items[i], nullptr};
    }
    return Fill_FormatParameters(nullptr, params.data(), 1, 0);
  };
  // Worked size: each of the levels + 1 records brings its own header, each level adds one
  // FormatValueList, and the leaf adds its 1 byte. The names are null and add nothing.
  EXPECT_EQ(chain_size(kFormatParameterMaxDepth),
            static_cast<std::int32_t>((kFormatParameterMaxDepth + 1) * (kHeader + kRecord) +
                                      kFormatParameterMaxDepth * sizeof(FormatValueList) + 1));
  EXPECT_EQ(chain_size(kFormatParameterMaxDepth + 1), pdfcodecs::rc::kInvalidArgument);
}

}  // namespace
