// ComposeBitmap: clips the rectangle, then combines each destination byte
// it touches with the 8 source bits that line up with it.
#include <algorithm>
#include <cstdint>

#include "pdfcodecs/jbig2/jbig2_image.h"

namespace {

// 8 source pixels starting at pixel `bit` of a row (top bit first); bytes
// past the row's stride read as 0.
inline std::uint8_t SourceByte(const std::uint8_t* row, std::uint32_t stride, std::int64_t bit) {
  if (bit < 0) return static_cast<std::uint8_t>(SourceByte(row, stride, 0) >> -bit);
  const auto index = static_cast<std::uint64_t>(bit >> 3);
  const unsigned shift = static_cast<unsigned>(bit & 7);
  const unsigned hi = index < stride ? row[index] : 0;
  const unsigned lo = index + 1 < stride ? row[index + 1] : 0;
  return static_cast<std::uint8_t>(((hi << 8 | lo) << shift) >> 8);
}

template <std::int32_t kOp>
inline std::uint8_t Combine(std::uint8_t d, std::uint8_t s) {
  if constexpr (kOp == kJbig2ComposeOr)
    return d | s;
  else if constexpr (kOp == kJbig2ComposeAnd)
    return d & s;
  else if constexpr (kOp == kJbig2ComposeXor)
    return d ^ s;
  else if constexpr (kOp == kJbig2ComposeXnor)
    return static_cast<std::uint8_t>(~(d ^ s));
  else
    return s;  // replace
}

struct Rectangle {
  std::int64_t dx, dy, sx, sy, w, h;
};

// The operator is a template argument so that the byte loops carry no
// switch; whole bytes that line up with the source (the usual case) are
// combined in a plain loop the compiler vectorises.
template <std::int32_t kOp>
void ComposeRows(DJBig2Image* dst, const DJBig2Image* src, const Rectangle& r) {
  const std::int64_t first_byte = r.dx >> 3, last_byte = (r.dx + r.w - 1) >> 3;
  const std::int64_t source_offset = r.sx - r.dx;  // source pixel of destination pixel 0
  const auto first_mask = static_cast<std::uint8_t>(0xFFu >> (r.dx & 7));
  const auto last_mask = static_cast<std::uint8_t>(0xFFu << (7 - ((r.dx + r.w - 1) & 7)));
  const bool aligned = (source_offset & 7) == 0 && source_offset >= 0;
  auto put = [](std::uint8_t& d, std::uint8_t bits, std::uint8_t mask) {
    d = static_cast<std::uint8_t>((d & ~mask) | (Combine<kOp>(d, bits) & mask));
  };
  for (std::int64_t row = 0; row < r.h; ++row) {
    std::uint8_t* d = dst->Row(static_cast<std::uint32_t>(r.dy + row));
    const std::uint8_t* s = src->Row(static_cast<std::uint32_t>(r.sy + row));
    if (aligned && last_byte > first_byte + 1) {
      const std::uint8_t* from = s + (source_offset >> 3);
      put(d[first_byte], from[first_byte], first_mask);
      for (std::int64_t b = first_byte + 1; b < last_byte; ++b) d[b] = Combine<kOp>(d[b], from[b]);
      put(d[last_byte], from[last_byte], last_mask);
      continue;
    }
    for (std::int64_t b = first_byte; b <= last_byte; ++b) {
      std::uint8_t mask = 0xFF;
      if (b == first_byte) mask &= first_mask;
      if (b == last_byte) mask &= last_mask;
      const std::int64_t bit = source_offset + b * 8;
      put(d[b], (bit & 7) == 0 && bit >= 0 ? s[bit >> 3] : SourceByte(s, src->stride, bit), mask);
    }
  }
}

}  // namespace

void ComposeBitmap(DJBig2Image* dst, const DJBig2Image* src, std::int32_t x, std::int32_t y, std::uint32_t width,
                   std::uint32_t height, std::uint32_t src_x, std::uint32_t src_y, std::int32_t op) {
  if (!dst || !src || !dst->data || !src->data || op < kJbig2ComposeOr || op > kJbig2ComposeReplace) return;
  std::int64_t w = width, h = height, dx = x, dy = y, sx = src_x, sy = src_y;
  if (dx < 0) {
    w += dx;
    sx -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    sy -= dy;
    dy = 0;
  }
  if (w < 1 || h < 1 || dx >= dst->width || dy >= dst->height || sx >= src->width || sy >= src->height) return;
  w = std::min({w, static_cast<std::int64_t>(dst->width) - dx, static_cast<std::int64_t>(src->width) - sx});
  h = std::min({h, static_cast<std::int64_t>(dst->height) - dy, static_cast<std::int64_t>(src->height) - sy});
  if (w <= 0 || h <= 0) return;

  const Rectangle r{dx, dy, sx, sy, w, h};
  switch (op) {
    case kJbig2ComposeOr:
      return ComposeRows<kJbig2ComposeOr>(dst, src, r);
    case kJbig2ComposeAnd:
      return ComposeRows<kJbig2ComposeAnd>(dst, src, r);
    case kJbig2ComposeXor:
      return ComposeRows<kJbig2ComposeXor>(dst, src, r);
    case kJbig2ComposeXnor:
      return ComposeRows<kJbig2ComposeXnor>(dst, src, r);
    default:
      return ComposeRows<kJbig2ComposeReplace>(dst, src, r);
  }
}
