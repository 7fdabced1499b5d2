// Placeholder until the generic refinement procedure lands: same
// interface, decodes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jbig2/arith_coder.h"
#include "jbig2/generic_region.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

struct Jbig2RefinementParams {
  std::uint8_t gr_template = 0;
  bool tpgron = false;
  std::int8_t at[4] = {-1, -1, -1, -1};
  const DJBig2Image* reference = nullptr;
  std::int32_t dx = 0, dy = 0;
};

std::size_t RefinementContextSize(std::uint8_t gr_template);
int DecodeRefinement(const Jbig2RefinementParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                     DJBig2Image& target);
int DecodeGenericArith(const Jbig2GenericParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                       DJBig2Image& target);
