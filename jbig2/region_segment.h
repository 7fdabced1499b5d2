// Jbig2RegionSegment: what every region kind shares, the region segment
// information (T.88 7.4.1), the region bitmap and its composition onto the
// page for the immediate kinds.
#pragma once

#include <memory>

#include "jbig2/segment.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

inline constexpr std::size_t kJbig2RegionInfoSize = 17;

class Jbig2RegionSegment : public Jbig2Segment {
 public:
  // Reads the 17 bytes of region information (missing bytes read as 0).
  void ReadRegionInfo();
  // Immediate kinds (type bit 1) put the bitmap on the page with the
  // external combination operator; intermediate ones keep it for reference.
  void ComposeOntoPage(Jbig2Page* page) const;
  // Cuts rows to those worth decoding and says whether any are left: rows
  // are decoded top down and only look up, so an immediate region's rows
  // below the page cannot change what lands on it (a few bytes can declare
  // a region far taller than the page).
  bool TrimToPage(const Jbig2Page* page, std::uint32_t& rows) const;
  // Reads the region information and decodes the segments the region
  // refers to; false (the segment finished, `failure` set) when those fail.
  bool StartDecode(Jbig2Page* page, int& failure);
  // After decoding: an immediate region's bitmap is done once drawn and a
  // failed region's is not kept; an intermediate one stays for its
  // referrers when the context's budget allows, else the region fails.
  int SettleBitmap(int result);
  // Releases the data once decoded.
  void FinishDecode();

  std::uint32_t region_width = 0;
  std::uint32_t region_height = 0;
  std::uint32_t region_x = 0;
  std::uint32_t region_y = 0;
  std::uint8_t region_flags = 0;
  std::int32_t combination_operator = 0;
  std::unique_ptr<DJBig2Image> bitmap;
};
