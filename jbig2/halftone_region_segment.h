// Halftone region segments (types 20, 22, 23; T.88 7.4.5, 6.6): a grid of
// cells, each drawing the pattern its gray value picks from the referred
// pattern dictionary.
#pragma once

#include "jbig2/region_segment.h"

class Jbig2PatternDictionarySegment;

class Jbig2HalftoneRegionSegment : public Jbig2RegionSegment {
 public:
  int Decode(Jbig2Page* page) override;

 private:
  Jbig2PatternDictionarySegment* Patterns() const;
};
