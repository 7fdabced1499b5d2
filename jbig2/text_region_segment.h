// Text region segments (types 4, 6, 7; T.88 7.4.3): the symbols of the
// referred-to dictionaries placed by the text region procedure.
#pragma once

#include "jbig2/region_segment.h"

class Jbig2TextRegionSegment : public Jbig2RegionSegment {
 public:
  int Decode(Jbig2Page* page) override;

 private:
  int DecodeRegion(Jbig2Page* page);
};
