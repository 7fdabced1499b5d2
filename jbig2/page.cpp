#include "jbig2/page.h"

#include "jbig2/jbig2_new.h"
#include "jbig2/page_segments.h"
#include "jbig2/segment.h"

int PreparePageInformation(Jbig2Page& page) {
  if (page.has_information && page.width != 0 && page.height != kJbig2UnknownHeight && page.height != 0) return 0;
  const Jbig2PageInfoSegment* info = nullptr;
  for (Jbig2Segment* segment : page.segments)
    if (segment->type == kJbig2PageInformation) {
      info = static_cast<const Jbig2PageInfoSegment*>(segment);
      break;
    }
  if (!info) return -1;
  info->ApplyTo(page);
  if (page.width == 0 || page.height == 0) return -1;
  if (page.height != kJbig2UnknownHeight) return 0;
  if (!page.striped) return -1;
  // The height is what the stripes say: the last end row + 1.
  std::int64_t last_row = -1;
  for (Jbig2Segment* segment : page.segments) {
    if (segment->type != kJbig2EndOfStripe) continue;
    const std::int64_t end = static_cast<const Jbig2EndOfStripeSegment*>(segment)->EndRow();
    if (end < 0) return -1;
    if (end > last_row) last_row = end;
  }
  if (last_row < 0) return -1;
  page.height = static_cast<std::uint32_t>(last_row + 1);
  return 0;
}

int DecodeJbig2Page(Jbig2Page& page) {
  if (!page.has_information || page.width == 0) return -1;
  // Prepared before the bitmap is made, so that the bitmap always has the
  // height GetPageInfo reports (never a stripe's worth of an unknown one).
  if (int prepared = PreparePageInformation(page); prepared < 0) return prepared;
  if (!page.bitmap) {
    page.bitmap.reset(DJBig2Image::New(page.width, page.height));
    if (!page.bitmap) return -1;
    // The page starts in its default pixel value (page flags bit 2).
    page.bitmap->Clear(page.flags & 0x04 ? 1 : 0);
  }
  int result = 0;
  // Every segment is decoded even after a failure: a damaged region should
  // not cost the page the regions that follow it.
  for (Jbig2Segment* segment : page.segments) result = segment->DecodeOnce(&page);
  return result;
}
