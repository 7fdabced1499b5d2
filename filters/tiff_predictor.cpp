/*
 * Applies or undoes the TIFF horizontal predictor on one row in place. Predicting replaces each
 * sample with its difference from the same component of the pixel to its left, and restoring adds
 * that difference back. Both public functions call Difference and differ only in direction. The
 * packed and 16-bit helpers read and write samples most significant bit or byte first, and every
 * result is cut back to the sample width, so the arithmetic wraps.
 */
#include "pdfcodecs/filters/tiff_predictor.h"

#include <cstddef>

namespace {

// Sample i of a row packed at `bits` (1, 2 or 4) bits per sample.
std::uint32_t PackedSample(const std::uint8_t* row, std::size_t i, unsigned bits) {
  const std::size_t bit = i * bits;
  // Samples fill each byte from its high bits down: with bits = 2 and i = 5, bit is 10, so byte 1
  // is read with shift 8 - 2 - 2 = 4.
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

void SetPackedSample(std::uint8_t* row, std::size_t i, unsigned bits, std::uint32_t value) {
  const std::size_t bit = i * bits;
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

std::uint32_t Sample16(const std::uint8_t* row, std::size_t i) {
  return static_cast<std::uint32_t>(row[2 * i]) << 8 | row[2 * i + 1];
}

void SetSample16(std::uint8_t* row, std::size_t i, std::uint32_t value) {
  row[2 * i] = static_cast<std::uint8_t>(value >> 8);
  row[2 * i + 1] = static_cast<std::uint8_t>(value);
}

// Adds (restoring) or subtracts (predicting) the left neighbour of every
// sample but those of the first pixel. Restoring runs left to right, over
// neighbours already restored; predicting right to left, over neighbours
// not yet changed.
void Difference(std::uint32_t columns, std::uint8_t colors, std::uint8_t bits, std::uint8_t* row, bool restore) {
  const std::size_t samples = std::size_t{columns} * colors;
  // With no colors or a single pixel there is nothing to change, and the early return keeps the
  // right-to-left bound i >= colors reachable.
  if (colors == 0 || samples <= colors) return;
  // 0u - 1u is all ones, so multiplying by it subtracts modulo 2^32: for 16 bits, 5 - 7 gives
  // 0xFFFFFFFE, stored as 0xFFFE.
  const std::uint32_t sign = restore ? 1u : 0u - 1u;
  switch (bits) {
    case 8:
      if (restore)
        for (std::size_t i = colors; i < samples; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - colors]);
      else
        for (std::size_t i = samples - 1; i >= colors; --i)
          row[i] = static_cast<std::uint8_t>(row[i] - row[i - colors]);
      return;
    case 16:
      for (std::size_t n = colors; n < samples; ++n) {
        // When predicting, n counts up while i counts down: with samples = 6 and colors = 3, n = 3
        // gives i = 5 and n = 5 gives i = 3.
        const std::size_t i = restore ? n : samples - 1 - (n - colors);
        SetSample16(row, i, Sample16(row, i) + sign * Sample16(row, i - colors));
      }
      return;
    case 1:
    case 2:
    case 4:
      for (std::size_t n = colors; n < samples; ++n) {
        const std::size_t i = restore ? n : samples - 1 - (n - colors);
        SetPackedSample(row, i, bits, PackedSample(row, i, bits) + sign * PackedSample(row, i - colors, bits));
      }
      return;
    // Any other sample width leaves the row unchanged.
    default:
      return;
  }
}

}  // namespace

void UnPredict_TIFF_row(std::uint32_t columns, std::uint8_t colors, std::uint8_t bits_per_component,
                        std::uint8_t* row) {
  Difference(columns, colors, bits_per_component, row, true);
}

void Predict_TIFF_row(std::uint32_t columns, std::uint8_t colors, std::uint8_t bits_per_component, std::uint8_t* row) {
  Difference(columns, colors, bits_per_component, row, false);
}
