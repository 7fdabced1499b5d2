// The entropy-coded data reader: most significant bit first, 0xFF 0x00 read
// as 0xFF, stopping in front of any other marker. Past a marker or the end
// of the input it supplies zero bits and counts them in `pad`, so that a
// caller can tell afterwards whether a decode used bits that are not there.
#pragma once

#include <cstdint>
#include <cstring>

namespace pdfcodecs::jfif {

struct BitReader {
  std::uint64_t buffer = 0;  // the low `bits` bits are unread, the highest first
  int bits = 0;
  int pad = 0;               // zero bits at the bottom of buffer that were made up
  bool marker = false;       // stopped in front of a marker
  const std::uint8_t* pos = nullptr;
  const std::uint8_t* end = nullptr;

  void Fill() {
    // Whole bytes at once while none of the next eight is 0xFF (no
    // stuffing, no marker): as many as the buffer holds.
    if (bits < 32 && end - pos >= 8 && !marker) {
      std::uint64_t word;
      std::memcpy(&word, pos, sizeof word);
      word = __builtin_bswap64(word);
      const std::uint64_t inverse = ~word;
      if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) == 0) {
        const int n = (63 - bits) >> 3;  // 1..7 bytes
        buffer = buffer << (8 * n) | word >> (64 - 8 * n);
        bits += 8 * n;
        pos += n;
        return;
      }
    }
    while (bits <= 56) {
      std::uint32_t byte;
      if (marker || pos >= end) {
        byte = 0;
        pad += 8;
      } else if (*pos != 0xFF) {
        byte = *pos++;
      } else if (end - pos < 2) {
        // Cannot tell a stuffed 0xFF from a marker yet: more input decides.
        byte = 0;
        pad += 8;
        end = pos;
      } else if (pos[1] == 0) {
        byte = 0xFF;
        pos += 2;
      } else {
        marker = true;
        byte = 0;
        pad += 8;
      }
      buffer = buffer << 8 | byte;
      bits += 8;
    }
  }
  void Ensure(int n) {
    if (bits < n) Fill();
  }
  std::uint32_t Peek(int n) const {
    return static_cast<std::uint32_t>(buffer >> (bits - n)) & ((std::uint32_t{1} << n) - 1);
  }
  std::uint32_t Get(int n) {
    Ensure(n);
    const std::uint32_t v = Peek(n);
    bits -= n;
    return v;
  }
  // True when the bits read so far included made-up ones.
  bool UsedPadding() const { return bits < pad; }
  // Drops the made-up bits so that real bytes can follow them.
  void DropPadding() {
    buffer >>= pad;
    bits -= pad;
    pad = 0;
  }
  void Clear() {
    buffer = 0;
    bits = pad = 0;
    marker = false;
  }
};

// A value of s extra bits, sign-extended as T.81 F.12 describes.
inline std::int32_t Extend(std::uint32_t v, int s) {
  return static_cast<std::int32_t>(v) - (v < (std::uint32_t{1} << (s - 1)) ? (1 << s) - 1 : 0);
}

}  // namespace pdfcodecs::jfif
