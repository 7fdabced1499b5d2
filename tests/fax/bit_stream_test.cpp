// QKBitStream and ReverseBuffer.
#include "pdfcodecs/fax/bit_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

// An empty stream signals end of data as 0xFFFFFFFF from ReadOneBit and as a count of 0 from
// ReadBits, which leaves the output value as it was.
TEST(BitStream, Reading) {
  QKBitStream empty;
  unsigned char none[1] = {0};
  empty.SetBuffer(none, 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.ReadOneBit(), 0xFFFFFFFFu);
  std::uint32_t value = 7;
  EXPECT_EQ(empty.ReadBits(value, 5), 0u);
  EXPECT_EQ(value, 7u);

  unsigned char data[] = {0xAB, 0xCD, 0xEF, 0x01, 0x23};
  QKBitStream s;
  // Only the first 2 bytes count. Bits come most significant first, so 12 bits of AB CD give 0xABC
  // and leave the position at bit 4 of byte 1.
  s.SetBuffer(data, 2);
  EXPECT_EQ(s.ReadBits(value, 12), 12u);
  EXPECT_EQ(value, 0xABCu);
  EXPECT_EQ(s.BitPos(), 4u);
  EXPECT_EQ(s.BytePos(), 1u);
  EXPECT_EQ(s.BitPosFromBegin(), 12u);
  // Peeking returns the next bit, the top bit of the D nibble 1101, without moving the position.
  EXPECT_EQ(s.PeakOneBit(), 1u);
  EXPECT_EQ(s.BitPosFromBegin(), 12u);

  s.SetBuffer(data, 5);
  // Five bytes hold 40 bits, yet a read of 40 returns 32. The peek then sees the top nibble of
  // 0x23.
  EXPECT_EQ(s.ReadBits(value, 40), 32u);
  EXPECT_EQ(value, 0xABCDEF01u);
  EXPECT_EQ(s.PeakBits(value, 4), 4u);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(s.BitPosFromBegin(), 32u);

  s.SetBuffer(data, 2);
  // Skipping 10 of the 16 bits leaves 6, so the 8-bit read is cut to 6 and the later skip moves
  // nothing.
  s.SkipBits(10);
  EXPECT_EQ(s.ReadBits(value, 8), 6u);  // cut at the end
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.SkipBits(3), 0u);

  unsigned char zeros[] = {0x00, 0x00, 0x10};
  s.SetBuffer(zeros, 3);
  // 00 00 10 has 19 zero bits before its first one bit. The second call stops after that single
  // one, and the last call stops at its limit of 10.
  EXPECT_EQ(s.SkipSpecBits(0, 0xFFFFFFFFu), 19u);
  EXPECT_EQ(s.SkipSpecBits(1, 0xFFFFFFFFu), 1u);
  s.SetBuffer(zeros, 3);
  s.SkipBits(3);
  EXPECT_EQ(s.SkipSpecBits(0, 10), 10u);
}

// Origin 0 counts from the start, 1 from the current bit and 2 from the end. A target before bit
// 0, or at or past bit 32, returns 0xFFFFFFFF and leaves the position unchanged. For example, end
// minus 1 bit is bit 31, and one more bit from there fails.
TEST(BitStream, Seeking) {
  unsigned char data[4] = {};
  QKBitStream s, start;
  s.SetBuffer(data, 4);
  start.SetBuffer(data, 4);
  struct Case {
    std::uint32_t origin;
    std::int32_t bits, bytes;
    std::uint32_t result, position;
  };
  const Case cases[] = {
      {0, 3, 1, 0, 11}, {1, -3, 0, 0, 8}, {2, 0, 0, 0xFFFFFFFFu, 8}, {0, 0, -1, 0xFFFFFFFFu, 8},
      {2, -1, 0, 0, 31}, {1, 1, 0, 0xFFFFFFFFu, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Seek(c.origin, c.bits, c.bytes), c.result) << c.origin << " " << c.bits << " " << c.bytes;
    EXPECT_EQ(s.BitPosFromBegin(), c.position);
  }
  // Subtracting streams gives their distance in bits. AlignBitsMax then rounds bit 3 up to the
  // byte boundary at 8.
  EXPECT_EQ(s - start, 31);
  s.Seek(0, 3, 0);
  s.AlignBitsMax();
  EXPECT_EQ(s.BitPosFromBegin(), 8u);
}

// A count with its top bit set is a run, written with WriteMultiBits. For example, 0x5 in 3 bits
// and 0x1F in 5 bits join as 101 11111, which is 0xBF.
TEST(BitStream, Writing) {
  struct Case {
    const char* what;
    std::uint32_t start_bit;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> fields;  // (value, count); count 0x80000000|n = run of value
    std::vector<unsigned char> expected;
  };
  const std::uint32_t kRun = 0x80000000u;
  const Case cases[] = {
      {"fields join", 0, {{0x5, 3}, {0x1F, 5}}, {0xBF, 0, 0}},
      {"run of 20 ones from bit 4", 4, {{1, kRun | 20}}, {0x0F, 0xFF, 0xFF}},
      {"run of 3 zeros after ones", 0, {{0xF, 4}, {0, kRun | 3}, {1, 1}}, {0xF1, 0, 0}},
      {"44-bit field: zeros ahead of the value", 0, {{1, 20}}, {0x00, 0x00, 0x10}},
      {"long run of ones", 0, {{1, kRun | 24}}, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> buffer(3, 0xAA);
    QKBitStream s;
    s.SetBuffer(buffer.data(), 3);
    if (c.start_bit) s.WriteBits(0, c.start_bit);
    for (auto [value, count] : c.fields) {
      if (count & kRun) EXPECT_EQ(s.WriteMultiBits(value, count & ~kRun), count & ~kRun);
      else EXPECT_EQ(s.WriteBits(value, count), count);
    }
    // Bytes never reached stay as they were; compare only those written.
    buffer.resize((s.BitPosFromBegin() + 7) / 8);
    // The 20-bit case expects 0x10 in the third byte, so the unwritten low bits of a partly
    // written byte end as zero, not as the 0xAA fill.
    std::vector<unsigned char> expected(c.expected.begin(), c.expected.begin() + static_cast<std::ptrdiff_t>(buffer.size()));
    EXPECT_EQ(buffer, expected);
  }

  // Cut writes keep the leading bits and report the count written.
  unsigned char two[2] = {};
  QKBitStream s;
  s.SetBuffer(two, 2);
  // Ten one bits fill byte 0 and the top two bits of byte 1. The next 6 bits, 001010, complete
  // byte 1 as 11001010, and the full buffer then takes no more bits.
  EXPECT_EQ(s.WriteBits(0x3FF, 10), 10u);
  EXPECT_EQ(s.WriteBits(0x2A, 8), 6u);  // the top six bits of 00101010
  EXPECT_EQ(two[1], 0xC0 | 0x0A);
  EXPECT_EQ(s.WriteOneBit(1), 0u);
  EXPECT_EQ(s.WriteMultiBits(1, 0x80000001u), 0u);

  unsigned char zeroed[1] = {0};
  s.SetBuffer(zeroed, 1);
  s.WriteOneBit(1);
  s.WriteOneBit(0);
  s.WriteOneBit(1);
  EXPECT_EQ(zeroed[0], 0xA0);
}

// Each end is clamped to limit. An end at or before the previous one makes a run of 0 bits, and
// the next run is measured from it.
TEST(BitStream, AlternatingRunsEqualOneRunWriteEach) {
  // Random run ends (some going backwards, some past the limit), from every
  // bit position of a byte that already holds bits, into a buffer of junk:
  // the one-pass writer leaves the same bytes and position as WriteMultiBits
  // run by run, and refuses (writing nothing) when the runs do not fit.
  std::mt19937 rng(4);
  for (int trial = 0; trial < 400; ++trial) {
    const std::uint32_t limit = 1 + rng() % 200;
    std::vector<std::uint32_t> ends(1 + rng() % 12);
    for (auto& e : ends) e = rng() % (limit + 20);
    if (trial % 3 == 0) std::sort(ends.begin(), ends.end());
    const std::uint32_t start_bits = rng() % 8, first_bit = rng() % 2;
    const std::uint32_t size = 1 + rng() % 40;
    std::vector<unsigned char> junk(size);
    for (auto& b : junk) b = static_cast<unsigned char>(rng());

    std::vector<unsigned char> expected = junk, actual = junk;
    QKBitStream one_by_one, at_once;
    one_by_one.SetBuffer(expected.data(), size);
    at_once.SetBuffer(actual.data(), size);
    one_by_one.WriteBits(0x55, start_bits);
    at_once.WriteBits(0x55, start_bits);
    std::uint32_t total = 0, written = 0;
    for (std::uint32_t i = 0, start = 0; i < ends.size(); ++i) {
      const std::uint32_t end = std::min(ends[i], limit);
      const std::uint32_t length = end > start ? end - start : 0;
      total += length;
      written += one_by_one.WriteMultiBits((first_bit + i) % 2, length);
      start = end;
    }
    // The runs fit only when the run-by-run stream wrote every run whole.
    const bool fits = written == total;
    ASSERT_EQ(at_once.WriteAlternatingRuns(ends.data(), static_cast<std::uint32_t>(ends.size()), limit, first_bit), fits)
        << trial;
    if (fits) {
      EXPECT_EQ(actual, expected) << trial;
      EXPECT_EQ(at_once.BitPosFromBegin(), one_by_one.BitPosFromBegin()) << trial;
    } else {
      EXPECT_EQ(at_once.BitPosFromBegin(), start_bits) << trial;
    }
  }
}

// The bit order of each byte is mirrored: 0x01 becomes 0x80 and 1010 0000 becomes 0000 0101. The
// two-argument form works in place, and mirroring twice restores the input.
TEST(BitStream, ReverseBuffer) {
  unsigned char bytes[] = {0x01, 0xA0, 0xFF, 0x00, 0x3C};
  unsigned char mirrored[5];
  ReverseBuffer(mirrored, bytes, 5);
  EXPECT_EQ(mirrored[0], 0x80);
  EXPECT_EQ(mirrored[1], 0x05);
  ReverseBuffer(mirrored, 5);
  EXPECT_EQ(0, std::memcmp(mirrored, bytes, 5));
}
