/*
 * Turns a list of T.88 table lines into one flat lookup array, and decodes values from a bit
 * stream with it. Build gives each line with a prefix a canonical code, ordered by length and then
 * by line order. It writes the line's entry into every array slot whose top bits equal that code,
 * and folds the line's range bits into the slot when prefix plus range fit the lookup width.
 * Jbig2HuffmanReader::Decode peeks at the next LookupBits bits, takes that entry, advances by its
 * bit count and then reads any range bits still left. The fifteen standard tables are kept as
 * constant line lists and built on request through BuildStandardHuffmanTable.
 */
#include "jbig2/huffman_table.h"

#include <cstring>
#include <limits>

namespace {

// The standard tables of T.88 Annex B as line lists: the ordinary lines,
// then the lower and the upper range line (PREFLEN 0 where the table has
// none), then the out-of-band line where the table has one.
struct StandardTable {
  // Points at one of the constant arrays below; the count includes the range lines and, where
  // present, the out-of-band line.
  const Jbig2HuffmanLine* lines;
  std::uint32_t count;
  // Whether the last line is the out-of-band line; every table here is built with its two range
  // lines.
  bool oob;
};

constexpr Jbig2HuffmanLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}};
constexpr Jbig2HuffmanLine kB2[] = {{1, 0, 0}, {2, 0, 1},    {3, 0, 2},  {4, 3, 3},
                                    {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}};
constexpr Jbig2HuffmanLine kB3[] = {{8, 8, -256}, {1, 0, 0},     {2, 0, 1},   {3, 0, 2}, {4, 3, 3},
                                    {5, 6, 11},   {8, 32, -257}, {7, 32, 75}, {6, 0, 0}};
constexpr Jbig2HuffmanLine kB4[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {0, 32, -1}, {5, 32, 76}};
constexpr Jbig2HuffmanLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                                    {4, 3, 4},    {5, 6, 12}, {7, 32, -256}, {6, 32, 76}};
constexpr Jbig2HuffmanLine kB6[] = {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256},   {5, 6, -128},
                                    {5, 5, -64},    {4, 5, -32},   {2, 7, 0},    {3, 7, 128},    {3, 8, 256},
                                    {4, 9, 512},    {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}};
constexpr Jbig2HuffmanLine kB7[] = {{4, 9, -1024}, {3, 8, -512},  {4, 7, -256},   {5, 6, -128},  {5, 5, -64},
                                    {4, 5, -32},   {4, 5, 0},     {5, 5, 32},     {5, 6, 64},    {4, 7, 128},
                                    {3, 8, 256},   {3, 9, 512},   {3, 10, 1024},  {5, 32, -1025}, {5, 32, 2048}};
constexpr Jbig2HuffmanLine kB8[] = {{8, 3, -15}, {9, 1, -7},  {8, 1, -5},    {9, 0, -3},    {7, 0, -2},  {4, 0, -1},
                                    {2, 1, 0},   {5, 0, 2},   {6, 0, 3},     {3, 4, 4},     {6, 1, 20},  {4, 4, 22},
                                    {4, 5, 38},  {5, 6, 70},  {5, 7, 134},   {6, 7, 262},   {7, 8, 390}, {6, 10, 646},
                                    {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}};
constexpr Jbig2HuffmanLine kB9[] = {{8, 4, -31},  {9, 2, -15},  {8, 2, -11},  {9, 1, -7},    {7, 1, -5},
                                    {4, 1, -3},   {3, 1, -1},   {3, 1, 1},    {5, 1, 3},     {6, 1, 5},
                                    {3, 5, 7},    {6, 2, 39},   {4, 5, 43},   {4, 6, 75},    {5, 7, 139},
                                    {5, 8, 267},  {6, 8, 523},  {7, 9, 779},  {6, 11, 1291}, {9, 32, -32},
                                    {9, 32, 3339}, {2, 0, 0}};
constexpr Jbig2HuffmanLine kB10[] = {{7, 4, -21}, {8, 0, -5},   {7, 0, -4},    {5, 0, -3},   {2, 2, -2},
                                     {5, 0, 2},   {6, 0, 3},    {7, 0, 4},     {8, 0, 5},    {2, 6, 6},
                                     {5, 5, 70},  {6, 5, 102},  {6, 6, 134},   {6, 7, 198},  {6, 8, 326},
                                     {6, 9, 582}, {6, 10, 1094}, {7, 11, 2118}, {8, 32, -22}, {8, 32, 4166},
                                     {2, 0, 0}};
constexpr Jbig2HuffmanLine kB11[] = {{1, 0, 1},  {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},
                                     {5, 2, 9},  {6, 2, 13}, {7, 2, 17}, {7, 3, 21}, {7, 4, 29},
                                     {7, 5, 45}, {7, 6, 77}, {0, 32, 0}, {7, 32, 141}};
constexpr Jbig2HuffmanLine kB12[] = {{1, 0, 1},  {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},
                                     {6, 1, 8},  {7, 0, 10}, {7, 1, 11}, {7, 2, 13}, {7, 3, 17},
                                     {7, 4, 25}, {8, 5, 41}, {0, 32, 0}, {8, 32, 73}};
constexpr Jbig2HuffmanLine kB13[] = {{1, 0, 1},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},
                                     {3, 3, 7},  {6, 1, 15}, {6, 2, 17}, {6, 3, 21}, {6, 4, 29},
                                     {6, 5, 45}, {7, 6, 77}, {0, 32, 0}, {7, 32, 141}};
constexpr Jbig2HuffmanLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}, {0, 32, -3}, {0, 32, 3}};
constexpr Jbig2HuffmanLine kB15[] = {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2},   {3, 0, -1},
                                     {1, 0, 0},   {3, 0, 1},  {4, 0, 2},  {5, 1, 3},    {6, 2, 5},
                                     {7, 4, 9},   {7, 32, -25}, {7, 32, 25}};

// Takes the line count from the array's type, so a table's count always matches its list.
template <std::size_t N>
constexpr StandardTable Table(const Jbig2HuffmanLine (&lines)[N], bool oob) {
  return {lines, static_cast<std::uint32_t>(N), oob};
}

// Indexed by table number minus one; BuildStandardHuffmanTable checks the index against
// kJbig2StandardTableCount before reading.
constexpr StandardTable kStandardTables[kJbig2StandardTableCount] = {
    Table(kB1, false),  Table(kB2, true),   Table(kB3, true),   Table(kB4, false), Table(kB5, false),
    Table(kB6, false),  Table(kB7, false),  Table(kB8, true),   Table(kB9, true),  Table(kB10, true),
    Table(kB11, false), Table(kB12, false), Table(kB13, false), Table(kB14, false), Table(kB15, false),
};

}  // namespace

bool Jbig2HuffmanTable::Build(const Jbig2HuffmanLine* lines, std::uint32_t count, bool range_lines, bool oob) {
  // Any earlier array is released first, so every failing return leaves entries_ null rather than
  // holding the old table.
  MKfree(entries_);
  entries_ = nullptr;
  lookup_bits_ = 0;
  // special counts the trailing lines that are not ordinary: two range lines and one out-of-band
  // line at most; a list shorter than that is refused.
  const std::uint32_t special = (range_lines ? 2 : 0) + (oob ? 1 : 0);
  if (count < special) return false;
  // The index of the lower range line; without range lines it is count, an index no line has. The
  // upper range line, just after it, decodes like an ordinary line.
  const std::uint32_t lower_line = range_lines ? count - special : count;
  // Lookup width: the longest prefix, or the longest prefix + range that
  // still fits 16 bits when that is longer (those values decode in one
  // step).
  unsigned lookup = 0;
  // length_count[p] is the number of lines with prefix length p; lines with PREFLEN 0 are skipped,
  // so length_count[0] stays 0 and the first code of length 1 is 0.
  std::uint32_t length_count[kJbig2MaxPrefixLength + 1] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    const unsigned p = lines[i].preflen, r = lines[i].rangelen;
    if (p > kJbig2MaxPrefixLength || r > 32) return false;
    if (p == 0) continue;
    ++length_count[p];
    if (p > lookup) lookup = p;
    // Example: a 3-bit prefix with 5 range bits raises lookup to 8, while a 4-bit prefix with 32
    // range bits raises it only to 4.
    if (p + r <= 16 && p + r > lookup) lookup = p + r;
  }
  if (lookup == 0) return false;  // no line has a code
  const std::size_t size = std::size_t{1} << lookup;
  entries_ = static_cast<Entry*>(MKallocI(size * sizeof(Entry), 0xFF));
  if (!entries_) return false;
  // Slots that no code reaches keep flags 0, without kValid, so Decode reports kInvalid for bit
  // patterns the table has no code for.
  std::memset(entries_, 0, size * sizeof(Entry));
  lookup_bits_ = lookup;
  // Canonical codes (T.88 B.3): by length, then in line order.
  std::uint32_t first_code = 0;
  for (unsigned length = 1; length <= kJbig2MaxPrefixLength; ++length) {
    // Each length starts one past the last code of the shorter length, doubled; lengths 1, 2, 3, 3
    // give the codes 0, 10, 110 and 111.
    first_code = (first_code + length_count[length - 1]) << 1;
    std::uint32_t code = first_code;
    for (std::uint32_t i = 0; i < count; ++i) {
      const Jbig2HuffmanLine& line = lines[i];
      if (line.preflen != length) continue;
      if (code >> length) {  // more codes of this length than there is room
        MKfree(entries_);
        entries_ = nullptr;
        return false;
      }
      // The out-of-band line is the last line and reads no range bits, so its entry has range_bits
      // 0.
      const bool is_oob = oob && i == count - 1;
      const bool is_lower = i == lower_line;
      const unsigned r = is_oob ? 0 : line.rangelen;
      const std::int64_t top = static_cast<std::int64_t>(line.rangelow) + (std::int64_t{1} << r) - 1;
      // A value is folded into the lookup only for an ordinary line whose prefix and range fit the
      // lookup width and whose largest value, rangelow + 2^r - 1, fits Entry::value. The lower
      // range line subtracts its range bits, so it is never folded.
      if (!is_oob && !is_lower && length + r <= lookup && top <= std::numeric_limits<std::int32_t>::max()) {
        // Prefix and range bits in one lookup.
        const unsigned spare = lookup - length - r;
        for (std::uint32_t offset = 0; offset < (std::uint32_t{1} << r); ++offset) {
          // Example: with lookup 4, the 2-bit code 10 and one range bit, spare is 1. Offset 0
          // fills slots 8 and 9, offset 1 fills slots 10 and 11, with the values rangelow and
          // rangelow + 1, each consuming 3 bits.
          const std::size_t at = ((static_cast<std::size_t>(code) << r) | offset) << spare;
          const Entry e{static_cast<std::int32_t>(line.rangelow + static_cast<std::int64_t>(offset)),
                        static_cast<std::uint8_t>(length + r), 0, kValid, 0};
          for (std::size_t k = 0; k < (std::size_t{1} << spare); ++k) entries_[at + k] = e;
        }
      } else {
        const unsigned spare = lookup - length;
        // The entry consumes only the prefix and leaves r range bits for Decode to read; its value
        // is RANGELOW, and kLower makes Decode subtract the range instead of adding it.
        const std::size_t at = static_cast<std::size_t>(code) << spare;
        const auto flags = static_cast<std::uint8_t>(kValid | (is_oob ? kOob : 0) | (is_lower ? kLower : 0));
        const Entry e{line.rangelow, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(r), flags, 0};
        for (std::size_t k = 0; k < (std::size_t{1} << spare); ++k) entries_[at + k] = e;
      }
      // The next line of this length gets the next code, in line order.
      ++code;
    }
  }
  return true;
}

// Standard tables are always built with their two range lines; any of their lines with PREFLEN 0
// gets no code.
bool BuildStandardHuffmanTable(unsigned index, Jbig2HuffmanTable& table) {
  if (index >= kJbig2StandardTableCount) return false;
  const StandardTable& t = kStandardTables[index];
  return table.Build(t.lines, t.count, true, t.oob);
}

std::uint32_t Jbig2HuffmanReader::Peek32() const {
  const std::size_t byte = static_cast<std::size_t>(bit_position_ >> 3);
  std::uint64_t window = 0;
  // This path is taken when all five bytes lie inside the data; near the end, missing bytes read
  // as 0.
  if (byte + 5 <= length_) {
    for (std::size_t i = 0; i < 5; ++i) window = window << 8 | data_[byte + i];
  } else {
    for (std::size_t i = 0; i < 5; ++i) window = window << 8 | (byte + i < length_ ? data_[byte + i] : 0);
  }
  // Five bytes give 32 usable bits at any bit offset. The shift drops the unused low bits, and the
  // cast drops the bits already consumed in the first byte. Example: at bit position 3 the window
  // shifts by 5, leaving window bits 3 to 34.
  return static_cast<std::uint32_t>(window >> (8 - (bit_position_ & 7)));
}

std::uint32_t Jbig2HuffmanReader::ReadBits(unsigned n) {
  // Returns early because shifting a 32-bit value by 32 would be undefined.
  if (n == 0) return 0;
  const std::uint32_t value = Peek32() >> (32 - n);
  // The position may move past the end; Overrun reports that afterwards.
  bit_position_ += n;
  return value;
}

Jbig2IntResult Jbig2HuffmanReader::Decode(const Jbig2HuffmanTable& table, std::int32_t& value) {
  // The top LookupBits of the next 32 bits index an array of 2^LookupBits entries.
  const Jbig2HuffmanTable::Entry& e = table.Lookup(Peek32() >> (32 - table.LookupBits()));
  if (!(e.flags & Jbig2HuffmanTable::kValid)) return Jbig2IntResult::kInvalid;
  bit_position_ += e.bits;
  // A 64-bit value keeps rangelow plus or minus 32 range bits from overflowing before the range
  // check.
  std::int64_t v = e.value;
  if (e.range_bits) {
    const std::uint32_t range = ReadBits(e.range_bits);
    v = (e.flags & Jbig2HuffmanTable::kLower) ? v - range : v + range;
  }
  // Checked after all bits are consumed: bits past the end were read as 0, so a value that used
  // them is refused even when it would be in range.
  if (Overrun()) return Jbig2IntResult::kInvalid;
  // The out-of-band result is reported only after the overrun check has passed.
  if (e.flags & Jbig2HuffmanTable::kOob) return Jbig2IntResult::kOob;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return Jbig2IntResult::kInvalid;
  value = static_cast<std::int32_t>(v);
  return Jbig2IntResult::kValue;
}
