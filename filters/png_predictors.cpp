/*
 * Applies and undoes PNG row filters. UnPredict_PNG_row reverses one filter in place against the
 * already restored previous row. Predict_PNG_row writes each allowed filter of a row into scratch
 * rows and keeps the one whose bytes, read as signed, have the smallest summed magnitude. It then
 * saves the raw row as the next row's above. Both derive the left, above and upper-left bytes
 * through Prediction.
 */
#include "pdfcodecs/filters/png_predictors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Rounds up to whole bytes: 1 bit gives 1, 12 bits give 2, 24 give 3.
std::uint32_t BytesPerPixel(std::uint8_t bits_per_pixel) { return (bits_per_pixel + 7u) / 8u; }

std::uint8_t Paeth(int a, int b, int c) {
  int pa = std::abs(b - c);
  int pb = std::abs(a - c);
  int pc = std::abs(a + b - 2 * c);
  // Ties prefer a, then b: a=10, b=20, c=15 gives pa=5, pb=5, pc=0, so c wins.
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// The prediction of byte i of `row` from its left neighbours in the same
// row and the bytes of `above`.
std::uint8_t Prediction(std::uint8_t type, const std::uint8_t* row, const std::uint8_t* above, std::uint32_t i,
                        std::uint32_t bpp) {
  const int a = i >= bpp ? row[i - bpp] : 0;
  const int b = above[i];
  const int c = i >= bpp ? above[i - bpp] : 0;
  switch (type) {
    case kPngSub:
      return static_cast<std::uint8_t>(a);
    case kPngUp:
      return static_cast<std::uint8_t>(b);
    case kPngAverage:
      return static_cast<std::uint8_t>((a + b) / 2);
    case kPngPaeth:
      return Paeth(a, b, c);
    default:
      return 0;
  }
}

// Reads the byte as signed and takes its size: 3 gives 3, 255 gives 1, 128 gives 128.
std::uint32_t Magnitude(std::uint8_t v) { return v < 128 ? v : 256u - v; }

}  // namespace

void UnPredict_PNG_row(std::uint32_t row_length, std::uint8_t bits_per_pixel, std::uint8_t* row,
                       const std::uint8_t* previous, std::uint8_t type) {
  if (type == kPngNone || type > kPngPaeth) return;
  const std::uint32_t bpp = BytesPerPixel(bits_per_pixel);
  // Sub leaves the first pixel alone; the others use a = 0 there.
  const std::uint32_t first = type == kPngSub ? std::min(bpp, row_length) : 0;
  // Left to right, so row[i - bpp] is already restored when byte i uses it; sums wrap modulo 256.
  for (std::uint32_t i = first; i < row_length; ++i) {
    row[i] = static_cast<std::uint8_t>(row[i] + Prediction(type, row, previous, i, bpp));
  }
}

void Predict_PNG_row(std::uint32_t row_length, std::uint8_t bits_per_pixel, std::uint8_t* row,
                     std::uint8_t** row_set, std::uint8_t mask) {
  const std::uint32_t bpp = BytesPerPixel(bits_per_pixel);
  const std::uint8_t* data = row + 1;
  const std::uint8_t* above = row_set[0] + 1;
  row[0] = kPngNone;
  const std::uint8_t* best = row;
  std::uint32_t best_sum = 0x7FFFFFFF;

  static constexpr std::uint8_t kFlags[] = {kPngMaskNone, kPngMaskSub, kPngMaskUp, kPngMaskAverage, kPngMaskPaeth};
  // With exactly one filter allowed, no sums are kept and that filter is used as is; kPngMaskNone
  // alone leaves the row unfiltered.
  const bool single = mask == kPngMaskNone || mask == kPngMaskSub || mask == kPngMaskUp ||
                      mask == kPngMaskAverage || mask == kPngMaskPaeth;
  if (!single && (mask & kPngMaskNone)) {
    best_sum = 0;
    for (std::uint32_t i = 0; i < row_length; ++i) best_sum += Magnitude(data[i]);
  }
  for (std::uint8_t type = kPngSub; type <= kPngPaeth; ++type) {
    if (!(mask & kFlags[type])) continue;
    std::uint8_t* candidate = row_set[type] + 1;
    // Up has no left neighbour to wait for, so it may give up from byte 0.
    const std::uint32_t check_from = type == kPngUp ? 0 : bpp;
    std::uint32_t sum = 0;
    bool abandoned = false;
    for (std::uint32_t i = 0; i < row_length; ++i) {
      candidate[i] = static_cast<std::uint8_t>(data[i] - Prediction(type, data, above, i, bpp));
      if (single) continue;
      sum += Magnitude(candidate[i]);
      // Past the best sum the candidate cannot win; its partly filled buffer is never chosen.
      if (i >= check_from && sum > best_sum) {
        abandoned = true;
        break;
      }
    }
    if (single) {
      best = row_set[type];
    } else if (!abandoned && sum < best_sum) {
      best = row_set[type];
      best_sum = sum;
    }
  }
  // The raw row is saved as the next row's above before the chosen buffer overwrites row.
  std::memcpy(row_set[0], row, row_length + 1);
  if (best != row) std::memcpy(row, best, row_length + 1);
}
