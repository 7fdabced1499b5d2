// Generic refinement region segments (types 40, 42, 43; T.88 7.4.7): a
// region coded against the bitmap of the intermediate region it refers to,
// or against the page under it when it refers to none.
#pragma once

#include "jbig2/region_segment.h"

class Jbig2RefinementRegionSegment : public Jbig2RegionSegment {
 public:
  int Decode(Jbig2Page* page) override;

 private:
  // The reference and where region pixel (0, 0) sits on it; null when the
  // first referred-to segment is no region with a bitmap.
  const DJBig2Image* Reference(const Jbig2Page* page, std::int32_t& dx, std::int32_t& dy) const;
};
