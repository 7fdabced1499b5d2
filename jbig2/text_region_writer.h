// The data of an immediate text region segment (type 6) that places
// symbol instances on a whole page: arithmetic coding, one strip per row
// of instance tops, reference corner top left, no refinement.
#pragma once

#include <cstdint>
#include <vector>

#include "jbig2/byte_buffer.h"
#include "jbig2/symbols_analyzer.h"

struct Jbig2TextRegionPage {
  std::uint32_t width = 0, height = 0;
  // The page is mostly black: the region starts black and the symbols
  // (black around their component, white on it) are ANDed into it.
  bool inverted = false;
};

// Instances in page order (tops never decrease); symbol_widths indexed by
// the instances' symbol numbers. 0, or -1 when memory runs out.
int WriteTextRegionData(Jbig2ByteBuffer& out, const Jbig2TextRegionPage& page,
                        const std::vector<Jbig2Instance>& instances, const std::vector<std::uint32_t>& symbol_widths);
