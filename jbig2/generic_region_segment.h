// Generic region segments (types 36, 38, 39; T.88 7.4.6). An immediate one
// may leave its data length unknown: its data then end at the end-of-region
// marker (0xFF 0xAC, or 0x00 0x00 for MMR) and the 4-byte row count after
// it, which AppendData finds as the bytes arrive.
#pragma once

#include "jbig2/region_segment.h"

class Jbig2GenericRegionSegment : public Jbig2RegionSegment {
 public:
  std::size_t AppendData(const std::uint8_t* bytes, std::size_t count) override;
  int Decode(Jbig2Page* page) override;

 private:
  // Where the coded data start, from the flags byte (0: not yet known).
  std::size_t CodedDataStart() const;
  std::size_t scan_position_ = 0;  // the end-of-region search resumes here
  std::uint32_t row_count_ = 0;    // from the end-of-region marker
  bool row_count_known_ = false;
};
