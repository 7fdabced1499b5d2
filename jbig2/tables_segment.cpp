/*
 * Decodes a tables segment's body into a Huffman table once, and lets other segments pick tables:
 * a user table by its position among the segment's referred-to tables segments, or a standard
 * table by number. Decode reads the flags and the HTLOW and HTHIGH bounds, then reads lines until
 * their ranges reach HTHIGH. It appends the lower and upper range lines and, when flagged, the OOB
 * line, then builds the table and releases the raw data.
 */
#include "jbig2/tables_segment.h"

#include <cstdint>

#include "jbig2/context.h"

int Jbig2TablesSegment::Decode(Jbig2Page*) {
  if (decoded) return 0;
  decoded = true;
  const std::uint8_t* d = data.Data();
  const std::size_t n = UsableLength();
  // The flags byte and the two 32-bit bounds take the first 9 bytes.
  if (n < 9) return -1;
  const std::uint8_t flags = d[0];
  const bool oob = flags & 1;
  const unsigned prefix_bits = ((flags >> 1) & 7) + 1, range_bits = ((flags >> 4) & 7) + 1;
  const auto low = static_cast<std::int32_t>(ReadBE32(d, n, 1));
  const auto high = static_cast<std::int32_t>(ReadBE32(d, n, 5));
  if (low >= high || low == INT32_MIN) return -1;  // no room for the lower range line's start
  Jbig2HuffmanReader reader(d + 9, n - 9);
  // Room for every ordinary line plus the lower, upper and OOB lines.
  Jbig2HuffmanLine lines[kJbig2MaxTableLines + 3];
  std::uint32_t count = 0;
  // current is 64-bit, so adding a 2^32 range cannot overflow. For example, HTLOW 0, HTHIGH 10 and
  // range lengths 3 and 1 give lines at 0 (0..7) and 8 (8..9), and the loop stops at 10.
  for (std::int64_t current = low; current < high; ++count) {
    if (count == kJbig2MaxTableLines) return -1;
    const auto preflen = static_cast<std::uint8_t>(reader.ReadBits(prefix_bits));
    const auto rangelen = static_cast<std::uint8_t>(reader.ReadBits(range_bits));
    // The range-length field can reach 255, but only up to 32 fits the shift and the line.
    if (rangelen > 32 || reader.Overrun()) return -1;
    lines[count] = {preflen, rangelen, static_cast<std::int32_t>(current)};
    current += std::int64_t{1} << rangelen;
  }
  // Lower range line (HTLOW - 1 and below), upper (HTHIGH and above).
  lines[count++] = {static_cast<std::uint8_t>(reader.ReadBits(prefix_bits)), 32,
                    static_cast<std::int32_t>(static_cast<std::int64_t>(low) - 1)};
  lines[count++] = {static_cast<std::uint8_t>(reader.ReadBits(prefix_bits)), 32, high};
  if (oob) lines[count++] = {static_cast<std::uint8_t>(reader.ReadBits(prefix_bits)), 0, 0};
  if (reader.Overrun()) return -1;
  // built_ stays false when Build fails, so Table() then yields null.
  built_ = table_.Build(lines, count, true, oob);
  data.Release();
  return built_ ? 0 : -1;
}

const Jbig2HuffmanTable* Jbig2UserTable(const Jbig2Segment& segment, unsigned n) {
  for (std::uint32_t number : segment.referred) {
    const Jbig2Segment* target = segment.context->Lookup(number);
    if (!target || target->type != kJbig2Tables) continue;
    // Only referred segments that exist and are tables segments count toward n.
    if (n-- == 0) return static_cast<const Jbig2TablesSegment*>(target)->Table();
  }
  return nullptr;
}

const Jbig2HuffmanTable* Jbig2SelectTable(const Jbig2Segment& segment, int choice, unsigned& user_requests) {
  if (choice == kJbig2ReservedTable) return nullptr;
  // The post-increment makes successive user selections take successive referred tables segments.
  if (choice == kJbig2UserTable) return Jbig2UserTable(segment, user_requests++);
  return segment.context->StandardTable(static_cast<unsigned>(choice));
}
