// The refinement loop works a byte of the bitmap at a time, like the
// generic one: each context pixel row (the decoded row above, and the three
// reference rows around the pixel) is a 24-bit window of the byte before,
// the byte itself and the byte after, shifted on by a byte every 8 pixels.
// The reference rows are first shifted by dx into row buffers aligned with
// the bitmap, so any offset costs one pass per reference row.
#include "jbig2/refinement.h"

#include <cstring>

#include "jbig2/arith_coder.h"

namespace {

// Context bits, as T.88 numbers them.
//   Template 0: bit 0 the decoded pixel x-1; bits 1-3 the row above at
//   x+1, x and the AT pixel (nominally x-1); bits 4-6 the reference row
//   below at x+1, x, x-1; bits 7-9 the reference row at x+1, x, x-1;
//   bits 10-11 the reference row above at x+1, x; bit 12 the reference AT
//   pixel (nominally above at x-1).
//   Template 1: bit 0 the pixel x-1; bits 1-3 the row above at x+1, x,
//   x-1; bits 4-5 the reference row below at x+1, x; bits 6-8 the
//   reference row at x+1, x, x-1; bit 9 the reference row above at x.
// Typical prediction reuses the context in which only the reference pixel
// under x is black.
constexpr std::uint32_t kTypicalContext[2] = {0x100, 0x080};
constexpr std::uint32_t kAtBits = 1u << 3 | 1u << 12;

// Windows hold byte bx-1 in bits 16-23, byte bx in 8-15, byte bx+1 in
// 0-7: pixel k of byte bx is bit 15-k. The three pixels x-1, x, x+1 of
// pixel k, as bits 2, 1, 0.
inline std::uint32_t Triple(std::uint32_t window, unsigned k) { return (window >> (14 - k)) & 7; }

// Pixels 8 * bx - 1 to 8 * bx + 8: every pixel's neighbours in a byte.
constexpr std::uint32_t kByteNeighbourhood = 0x1FF80;

template <unsigned kTemplate>
inline std::uint32_t FixedContext(std::uint32_t current, std::uint32_t above, std::uint32_t ref_above,
                                  std::uint32_t ref_row, std::uint32_t ref_below, unsigned k) {
  if constexpr (kTemplate == 0)
    return (current & 1) | Triple(above, k) << 1 | Triple(ref_below, k) << 4 | Triple(ref_row, k) << 7 |
           Triple(ref_above, k) << 10;
  else
    return (current & 1) | Triple(above, k) << 1 | (Triple(ref_below, k) & 3) << 4 | Triple(ref_row, k) << 6 |
           (Triple(ref_above, k) & 2) << 8;
}

// Fills out[0 .. count) with reference row r shifted so that out byte j
// holds reference pixels 8 * (j - 1) - dx onwards (byte 0 is the one left
// of the bitmap's first). Pixels outside the reference read 0.
void AlignReferenceRow(const DJBig2Image& ref, std::int64_t r, std::int64_t dx, std::uint8_t* out,
                       std::uint32_t count) {
  if (r < 0 || r >= ref.height) {
    std::memset(out, 0, count);
    return;
  }
  const std::uint8_t* row = ref.Row(static_cast<std::uint32_t>(r));
  const std::int64_t packed = ref.PackedRowBytes();
  const auto last_mask = static_cast<unsigned>(0xFF << ((8 - ref.width % 8) % 8)) & 0xFF;
  auto byte_at = [&](std::int64_t i) -> unsigned {
    if (i < 0 || i >= packed) return 0;
    return i + 1 == packed ? row[i] & last_mask : row[i];
  };
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::int64_t first = 8 * (static_cast<std::int64_t>(j) - 1) - dx;
    const std::int64_t i = first >> 3;  // floor, also left of the row
    const auto shift = static_cast<unsigned>(first & 7);
    out[j] = static_cast<std::uint8_t>(((byte_at(i) << 8 | byte_at(i + 1)) << shift) >> 8);
  }
}

// The AT pixel (ax, ay) of pixel x on the bitmap being decoded; current
// holds the row's decisions so far (bit 0 = pixel x-1).
inline int DecodedAtPixel(const DJBig2Image& image, std::int64_t x, std::uint32_t y, int ax, int ay,
                          std::uint32_t current) {
  if (ay > 0 || (ay == 0 && ax >= 0)) return 0;  // not decoded yet
  if (ay == 0 && ax >= -32) return static_cast<int>((current >> (-ax - 1)) & 1);
  return image.GetPixel(x + ax, static_cast<std::int64_t>(y) + ay);
}

struct RowBuffers {
  std::uint8_t* above;
  std::uint8_t* row;
  std::uint8_t* below;
};

template <unsigned kTemplate, bool kNominal>
Jbig2ArithCoder RunRefinement(const Jbig2RefinementParams& p, Jbig2ArithCoder coder, std::uint8_t* contexts,
                              DJBig2Image& image, RowBuffers ref, std::uint32_t aligned_bytes) {
  const DJBig2Image& reference = *p.reference;
  const std::uint32_t width = image.width, packed = image.PackedRowBytes();
  const std::int64_t dx = p.dx, dy = p.dy;
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  AlignReferenceRow(reference, -dy - 1, dx, ref.above, aligned_bytes);
  AlignReferenceRow(reference, -dy, dx, ref.row, aligned_bytes);
  int ltp = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    AlignReferenceRow(reference, static_cast<std::int64_t>(y) - dy + 1, dx, ref.below, aligned_bytes);
    if (p.tpgron) ltp ^= coder.Decode(contexts[kTypicalContext[kTemplate]]);
    std::uint8_t* row = image.Row(y);
    const std::uint8_t* decoded_above = y > 0 ? image.Row(y - 1) : nullptr;
    auto above_byte = [&](std::uint32_t i) -> std::uint32_t {
      return decoded_above && i < packed ? decoded_above[i] : 0;
    };
    auto window = [](const std::uint8_t* r) -> std::uint32_t { return r[0] << 16 | r[1] << 8 | r[2]; };
    std::uint32_t above = above_byte(0) << 8 | above_byte(1);
    std::uint32_t ref_above = window(ref.above), ref_row = window(ref.row), ref_below = window(ref.below);
    std::uint32_t current = 0;
    for (std::uint32_t bx = 0; bx < packed; ++bx) {
      const unsigned count = width - bx * 8 < 8 ? width - bx * 8 : 8;
      unsigned out = 0;
      bool done = false;
      if (ltp) {
        // A typical row: where the reference is uniform around every pixel
        // of the byte, the byte copies it without a decision.
        if (((ref_above | ref_row | ref_below) & kByteNeighbourhood) == 0) {
          done = true;
        } else if ((ref_above & ref_row & ref_below & kByteNeighbourhood) == kByteNeighbourhood) {
          out = bx + 1 == packed ? last_mask : 0xFF;
          done = true;
        }
      } else if constexpr (kNominal) {
        // White all around: eight decisions in context 0, taken at once
        // when they are certain to be its white MPS.
        if (count == 8 && (current & 1) == 0 &&
            ((above | ref_above | ref_row | ref_below) & kByteNeighbourhood) == 0 && contexts[0] < 0x80 &&
            coder.DecodeMpsRun(contexts[0], 8))
          done = true;
      }
      if (!done) {
        for (unsigned k = 0; k < count; ++k) {
          int pixel;
          if (ltp) {
            const std::uint32_t around =
                Triple(ref_above, k) | Triple(ref_row, k) << 3 | Triple(ref_below, k) << 6;
            if (around == 0 || around == 0x1FF) {
              pixel = around ? 1 : 0;
              current = (current << 1) | static_cast<std::uint32_t>(pixel);
              out |= static_cast<unsigned>(pixel) << (7 - k);
              continue;
            }
          }
          std::uint32_t context = FixedContext<kTemplate>(current, above, ref_above, ref_row, ref_below, k);
          if constexpr (!kNominal) {
            const std::int64_t x = static_cast<std::int64_t>(bx) * 8 + k;
            context &= ~kAtBits;
            context |= static_cast<std::uint32_t>(DecodedAtPixel(image, x, y, p.at[0], p.at[1], current)) << 3;
            context |= static_cast<std::uint32_t>(
                           reference.GetPixel(x - dx + p.at[2], static_cast<std::int64_t>(y) - dy + p.at[3]))
                       << 12;
          }
          const int pixel_decoded = coder.Decode(contexts[context]);
          current = (current << 1) | static_cast<std::uint32_t>(pixel_decoded);
          out |= static_cast<unsigned>(pixel_decoded) << (7 - k);
        }
      } else {
        current = (current << 8) | out;
      }
      row[bx] = static_cast<std::uint8_t>(out);
      above = (above << 8) | above_byte(bx + 2);
      ref_above = (ref_above << 8) | ref.above[bx + 3];
      ref_row = (ref_row << 8) | ref.row[bx + 3];
      ref_below = (ref_below << 8) | ref.below[bx + 3];
    }
    // The reference row below becomes the row, the row the row above.
    std::uint8_t* spare = ref.above;
    ref.above = ref.row;
    ref.row = ref.below;
    ref.below = spare;
  }
  return coder;
}

}  // namespace

std::size_t RefinementContextSize(std::uint8_t gr_template) { return (gr_template & 1) ? 1024 : 8192; }

int DecodeRefinement(const Jbig2RefinementParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                     DJBig2Image& target) {
  if (!params.reference || !params.reference->data || !contexts || !target.data) return -1;
  // Aligned bytes -1 .. packed + 1 of the three reference rows: on the
  // stack for symbol-sized bitmaps, allocated for wide regions.
  const std::uint32_t aligned_bytes = target.PackedRowBytes() + 3;
  constexpr std::uint32_t kStackBytes = 256;
  std::uint8_t stack[3 * kStackBytes];
  std::uint8_t* buffer = stack;
  if (aligned_bytes > kStackBytes) {
    buffer = static_cast<std::uint8_t*>(MKallocI(3 * static_cast<std::size_t>(aligned_bytes), 0xFF));
    if (!buffer) return -1;
  }
  const RowBuffers rows{buffer, buffer + aligned_bytes, buffer + 2 * aligned_bytes};
  static constexpr std::int8_t kNominalAt[4] = {-1, -1, -1, -1};
  if (params.gr_template & 1)
    coder = RunRefinement<1, true>(params, coder, contexts, target, rows, aligned_bytes);
  else if (std::memcmp(params.at, kNominalAt, sizeof kNominalAt) == 0)
    coder = RunRefinement<0, true>(params, coder, contexts, target, rows, aligned_bytes);
  else
    coder = RunRefinement<0, false>(params, coder, contexts, target, rows, aligned_bytes);
  if (buffer != stack) MKfree(buffer);
  return 0;
}
