// The generic refinement procedure (T.88 6.3.5): a bitmap coded against a
// reference bitmap, arithmetic only. Refinement regions, refined symbols
// and refined text instances all come through here with their coder and
// context array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/jbig2/jbig2_image.h"

class Jbig2ArithCoder;

struct Jbig2RefinementParams {
  std::uint8_t gr_template = 0;  // 0 or 1
  bool tpgron = false;
  // (x, y) of the AT pixel on the bitmap being decoded, then of the one on
  // the reference; template 0 only.
  std::int8_t at[4] = {-1, -1, -1, -1};
  const DJBig2Image* reference = nullptr;
  // Pixel (x, y) is predicted from reference pixel (x - dx, y - dy).
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Bytes of context array a template needs.
std::size_t RefinementContextSize(std::uint8_t gr_template);

// Decodes all of target (allocated by the caller) with the caller's coder
// and contexts; reference pixels outside the reference read 0. 0, or -1
// without a reference, contexts or target, or when memory runs out.
int DecodeRefinement(const Jbig2RefinementParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                     DJBig2Image& target);
