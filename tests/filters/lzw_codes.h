// Test-side LZW code packing and walking, written independently of the
// library's engines, to build and inspect code streams bit by bit.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

struct Code {
  std::uint32_t value;
  std::uint32_t width;
};

// Packs codes most significant bit first (or least, for the Aldus order);
// the last partial byte is padded with zero bits.
inline std::vector<std::uint8_t> PackCodes(const std::vector<Code>& codes, bool lsb_first = false) {
  std::vector<std::uint8_t> out;
  std::uint64_t bits = 0;
  unsigned count = 0;
  for (const Code& c : codes) {
    if (lsb_first) {
      bits |= static_cast<std::uint64_t>(c.value) << count;
      count += c.width;
      while (count >= 8) {
        out.push_back(static_cast<std::uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    } else {
      bits = bits << c.width | c.value;
      count += c.width;
      while (count >= 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> (count - 8)));
        count -= 8;
      }
    }
  }
  if (count > 0) out.push_back(static_cast<std::uint8_t>(lsb_first ? bits : bits << (8 - count)));
  return out;
}

// Width of the code after `next` table entries have been assigned, for a
// decoder with the given early change.
inline std::uint32_t WidthFor(std::uint32_t next, std::uint32_t early_change) {
  std::uint32_t n = next + early_change;
  return n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
}

// Splits an MSB-first stream into codes the way a decoder sees them, up to
// the end-of-data code. Each entry is the code and the table's next code
// before it was read.
struct WalkedCode {
  std::uint32_t code;
  std::uint32_t next;
};
inline std::vector<WalkedCode> WalkCodes(const std::vector<std::uint8_t>& data, std::uint32_t early_change = 1) {
  std::vector<WalkedCode> codes;
  std::uint32_t next = 258;
  bool first = true;
  std::size_t bit = 0;
  for (;;) {
    std::uint32_t width = WidthFor(next, early_change);
    if (bit + width > data.size() * 8) break;
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < width; ++i, ++bit) code = code << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    codes.push_back({code, next});
    if (code == 257) break;
    if (code == 256) {
      next = 258;
      first = true;
      continue;
    }
    if (!first && next < 4096) ++next;
    first = false;
  }
  return codes;
}

}  // namespace testsupport
