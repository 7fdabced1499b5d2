/*
 * Keeps each pattern of a dictionary as 64-bit words, one per row with the first pixel in bit 63,
 * and composes them onto a target bitmap. Build extracts the words from the collective bitmap;
 * Draw clips against the target, shifts each row to the target's bit position and picks a PutRows
 * instance per combination operator, so the operator is fixed at compile time inside the row loop.
 */
#include "jbig2/pattern_rows.h"

#include <algorithm>
#include <cstring>

namespace {

template <std::int32_t kOp>
inline std::uint64_t Combine(std::uint64_t d, std::uint64_t s, std::uint64_t mask) {
  std::uint64_t result;
  // Or and Xor need no merge: s is zero outside mask, and d | 0 and d ^ 0 leave d as it is; And,
  // Xnor and Replace would change those bits, so their result is merged back under mask.
  if constexpr (kOp == kJbig2ComposeOr)
    return d | s;  // s holds no bits outside mask
  else if constexpr (kOp == kJbig2ComposeAnd)
    result = d & s;
  else if constexpr (kOp == kJbig2ComposeXor)
    return d ^ s;
  else if constexpr (kOp == kJbig2ComposeXnor)
    result = ~(d ^ s);
  else
    result = s;
  return (d & ~mask) | (result & mask);
}

// Rows first_row..end_row of a pattern (from bit 63 down, already shifted
// to start at out[0]) onto successive target rows. With room for 8 bytes
// from out[0] (row padding included) a row is combined as one big-endian
// word; bytes outside mask keep their values either way.
template <std::int32_t kOp>
void PutRows(const std::uint64_t* rows, std::int64_t first_row, std::int64_t end_row, unsigned cut_left,
             unsigned shift, std::uint64_t mask, unsigned bytes, bool room, std::uint8_t* out, std::size_t stride) {
  for (std::int64_t r = first_row; r < end_row; ++r, out += stride) {
    // cut_left drops the columns left of the target, and shift moves the rest to x's bit within
    // its byte.
    const std::uint64_t bits = ((rows[r] << cut_left) >> shift) & mask;
    if (room) {
      std::uint64_t word;
      std::memcpy(&word, out, 8);
      // Swapping puts the target's first byte in bits 56-63, matching the pattern's bit order.
      word = __builtin_bswap64(Combine<kOp>(__builtin_bswap64(word), bits, mask));
      std::memcpy(out, &word, 8);
      continue;
    }
    for (unsigned i = 0; i < bytes; ++i) {
      // Byte i takes bits 63-8i down to 56-8i of bits and mask.
      const unsigned at = 56 - 8 * i;
      out[i] = static_cast<std::uint8_t>(Combine<kOp>(out[i], (bits >> at) & 0xFF, (mask >> at) & 0xFF));
    }
  }
}

}  // namespace

Jbig2PatternRows::~Jbig2PatternRows() { MKfree(rows_); }

bool Jbig2PatternRows::Build(const DJBig2Image& collective, std::uint32_t width, std::uint32_t height,
                             std::uint64_t count) {
  if (width == 0 || width > kMaxWidth || height == 0 || count > kMaxRows / height || !collective.data ||
      count * width > collective.width || height > collective.height)
    return false;
  // count * height cannot overflow, since count <= kMaxRows / height was checked.
  rows_ = static_cast<std::uint64_t*>(MKallocI(static_cast<std::size_t>(count * height) * sizeof(std::uint64_t), 0xFF));
  if (!rows_) return false;
  width_ = width;
  height_ = height;
  // keep clears the bits past the pattern width, which belong to the next pattern.
  const std::uint64_t keep = ~std::uint64_t{0} << (64 - width);
  for (std::uint64_t g = 0; g < count; ++g)
    for (std::uint32_t r = 0; r < height; ++r) {
      // At most 8 bytes hold the 57 pixels from column g * width onwards.
      const std::uint8_t* source = collective.Row(r);
      const std::uint64_t first = g * width;
      const std::uint64_t last_byte = (first + width - 1) >> 3;
      std::uint64_t bits = 0;
      unsigned shift = 56;
      for (std::uint64_t b = first >> 3; b <= last_byte; ++b, shift -= 8)
        bits |= static_cast<std::uint64_t>(source[b]) << shift;
      // For width 5 and g 3, first is 15, bytes 1 and 2 land at bits 63-48, and shifting by 15 & 7
      // = 7 puts pixel 15 in bit 63.
      rows_[g * height + r] = (bits << (first & 7)) & keep;
    }
  return true;
}

void Jbig2PatternRows::Draw(DJBig2Image& target, std::int64_t x, std::int64_t y, std::uint64_t g,
                            std::int32_t op) const {
  // Clip to the target: columns first, then rows.
  std::int64_t visible = width_;
  unsigned cut_left = 0;
  if (x < 0) {
    // For x -3 and width 5, three columns are cut, two stay visible and drawing starts at column
    // 0.
    cut_left = static_cast<unsigned>(std::min<std::int64_t>(-x, 64));
    visible += x;
    x = 0;
  }
  visible = std::min<std::int64_t>(visible, static_cast<std::int64_t>(target.width) - x);
  const std::int64_t first_row = std::max<std::int64_t>(0, -y);
  const std::int64_t end_row = std::min<std::int64_t>(height_, static_cast<std::int64_t>(target.height) - y);
  if (visible <= 0 || first_row >= end_row) return;
  const unsigned shift = static_cast<unsigned>(x & 7);
  // For x 10 and visible 5, shift is 2, mask covers bits 61-57, bytes is 1 and writing starts at
  // byte 1 of the row.
  const std::uint64_t mask = (~std::uint64_t{0} << (64 - visible)) >> shift;
  const unsigned bytes = static_cast<unsigned>((shift + visible + 7) / 8);
  const std::uint64_t* source = rows_ + g * height_;
  const auto byte_x = static_cast<std::size_t>(x >> 3);
  // room tells whether eight bytes from out stay inside the row, so the word path never writes
  // past the row's end.
  const bool room = target.stride - byte_x >= 8;
  std::uint8_t* out = target.Row(static_cast<std::uint32_t>(y + first_row)) + byte_x;
  switch (op) {
    case kJbig2ComposeOr:
      return PutRows<kJbig2ComposeOr>(source, first_row, end_row, cut_left, shift, mask, bytes, room, out,
                                      target.stride);
    case kJbig2ComposeAnd:
      return PutRows<kJbig2ComposeAnd>(source, first_row, end_row, cut_left, shift, mask, bytes, room, out,
                                       target.stride);
    case kJbig2ComposeXor:
      return PutRows<kJbig2ComposeXor>(source, first_row, end_row, cut_left, shift, mask, bytes, room, out,
                                       target.stride);
    case kJbig2ComposeXnor:
      return PutRows<kJbig2ComposeXnor>(source, first_row, end_row, cut_left, shift, mask, bytes, room, out,
                                        target.stride);
    case kJbig2ComposeReplace:
      return PutRows<kJbig2ComposeReplace>(source, first_row, end_row, cut_left, shift, mask, bytes, room, out,
                                           target.stride);
    // An unknown operator draws nothing.
    default:
      return;
  }
}
