// The gray-scale image of a halftone region (T.88 Annex C.5): one value per
// grid cell, coded as Gray-coded bit planes, most significant first, each
// a generic bitmap (arithmetic with one coder and context array for all
// planes, or MMR with one fax codec).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jbig2/jbig2_image.h"

struct Jbig2GrayScaleParams {
  bool mmr = false;
  std::uint8_t gs_template = 0;
  // Cells whose skip bit is 1 are not coded (arithmetic only) and read 0.
  const DJBig2Image* skip = nullptr;
  std::uint32_t bits_per_pixel = 0;  // 1 to 32
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class Jbig2GrayScaleImage {
 public:
  Jbig2GrayScaleImage() = default;
  ~Jbig2GrayScaleImage();
  Jbig2GrayScaleImage(const Jbig2GrayScaleImage&) = delete;
  Jbig2GrayScaleImage& operator=(const Jbig2GrayScaleImage&) = delete;

  // 0, or -1 for a size above the pixel cap, a depth outside 1..32, or
  // when memory runs out.
  int Decode(const Jbig2GrayScaleParams& params, const std::uint8_t* data, std::size_t length);
  // The value of cell (x, y).
  std::uint32_t Value(std::uint32_t x, std::uint32_t y) const {
    const std::uint64_t i = static_cast<std::uint64_t>(y) * width_ + x;
    switch (bytes_per_cell_) {
      case 1:
        return values_[i];
      case 2:
        return reinterpret_cast<const std::uint16_t*>(values_)[i];
      default:
        return reinterpret_cast<const std::uint32_t*>(values_)[i];
    }
  }

 private:
  template <class T>
  void AddPlane(const DJBig2Image& plane);

  std::uint8_t* values_ = nullptr;
  unsigned bytes_per_cell_ = 1;
  std::uint32_t width_ = 0;
};
