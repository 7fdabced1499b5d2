// Jbig2PatternRows: the patterns of a dictionary as 64-bit rows (leftmost
// pixel in the top bit), so that drawing a halftone cell costs a shift and
// at most 8 bytes per row instead of a general bitmap composition. Only
// for patterns up to 57 pixels wide (a row shifted by up to 7 bits still
// fits) and dictionaries of modest size; others draw with ComposeBitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jbig2/jbig2_image.h"

class Jbig2PatternRows {
 public:
  static constexpr std::uint32_t kMaxWidth = 57;
  static constexpr std::uint64_t kMaxRows = std::uint64_t{1} << 20;  // 8 MiB of rows

  Jbig2PatternRows() = default;
  ~Jbig2PatternRows();
  Jbig2PatternRows(const Jbig2PatternRows&) = delete;
  Jbig2PatternRows& operator=(const Jbig2PatternRows&) = delete;

  // False (and nothing kept) when the patterns do not qualify or memory
  // runs out.
  bool Build(const DJBig2Image& collective, std::uint32_t width, std::uint32_t height, std::uint64_t count);
  // Draws pattern g with its top left corner at (x, y) of target, clipped,
  // combined with op (OR, AND, XOR, XNOR, REPLACE; others change nothing).
  void Draw(DJBig2Image& target, std::int64_t x, std::int64_t y, std::uint64_t g, std::int32_t op) const;

 private:
  std::uint64_t* rows_ = nullptr;
  std::uint32_t width_ = 0, height_ = 0;
};
