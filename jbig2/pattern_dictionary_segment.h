// Pattern dictionary segments (type 16; T.88 7.4.4, 6.7): GRAYMAX + 1
// patterns of HDPW x HDPH pixels, coded side by side as one collective
// bitmap. Halftone regions draw them by gray value.
#pragma once

#include <memory>

#include "jbig2/pattern_rows.h"
#include "jbig2/segment.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

class Jbig2PatternDictionarySegment : public Jbig2Segment {
 public:
  int Decode(Jbig2Page* page) override;

  std::uint8_t pattern_width = 0;   // HDPW
  std::uint8_t pattern_height = 0;  // HDPH
  std::uint32_t gray_max = 0;       // GRAYMAX: pattern count - 1
  // Pattern g is the pattern_width-wide slice at column g * pattern_width.
  std::unique_ptr<DJBig2Image> collective;
  // The same patterns ready for fast drawing, when they qualify.
  std::unique_ptr<Jbig2PatternRows> rows;
};
