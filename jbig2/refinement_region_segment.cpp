#include "jbig2/refinement_region_segment.h"

#include <algorithm>
#include <limits>

#include "jbig2/arith_coder.h"
#include "jbig2/context.h"
#include "jbig2/context_array.h"
#include "jbig2/page.h"
#include "jbig2/refinement.h"

namespace {
constexpr std::size_t kFlagsOffset = kJbig2RegionInfoSize;
constexpr std::size_t kAtOffset = kFlagsOffset + 1;
constexpr std::size_t kAtBytes = 4;

// -v, kept inside 32 bits (a region that far out sees none of the page).
std::int32_t Negated(std::uint32_t v) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(-static_cast<std::int64_t>(static_cast<std::int32_t>(v)),
                                                          std::numeric_limits<std::int32_t>::min() + 1));
}
}  // namespace

const DJBig2Image* Jbig2RefinementRegionSegment::Reference(const Jbig2Page* page, std::int32_t& dx,
                                                           std::int32_t& dy) const {
  if (referred.empty()) {
    // The page under the region: region pixel (x, y) is predicted from
    // page pixel (region x + x, region y + y).
    dx = Negated(region_x);
    dy = Negated(region_y);
    return page && page->bitmap ? page->bitmap.get() : nullptr;
  }
  dx = dy = 0;
  const auto* region = dynamic_cast<const Jbig2RegionSegment*>(context->Lookup(referred.front()));
  return region && region->bitmap && region->bitmap->data ? region->bitmap.get() : nullptr;
}

int Jbig2RefinementRegionSegment::Decode(Jbig2Page* page) {
  if (decoded) return 0;
  if (int failure = 0; !StartDecode(page, failure)) return failure;
  const std::uint8_t* d = data.Data();
  const std::size_t length = UsableLength();
  Jbig2RefinementParams params;
  const std::uint8_t flags = length > kFlagsOffset ? d[kFlagsOffset] : 0;
  params.gr_template = flags & 1;
  params.tpgron = (flags >> 1) & 1;
  std::size_t start = kAtOffset;
  if (params.gr_template == 0) {
    for (std::size_t i = 0; i < kAtBytes; ++i)
      params.at[i] = static_cast<std::int8_t>(kAtOffset + i < length ? d[kAtOffset + i] : 0);
    start += kAtBytes;
  }
  params.reference = Reference(page, params.dx, params.dy);
  std::uint32_t rows = region_height;
  if (length <= start || !params.reference) {
    FinishDecode();
    return -1;
  }
  if (!TrimToPage(page, rows)) {
    FinishDecode();
    return 0;  // nothing of it is on the page
  }
  int result = -1;
  bitmap.reset(DJBig2Image::New(region_width, rows));
  Jbig2ContextArray contexts(RefinementContextSize(params.gr_template));
  if (bitmap) {
    Jbig2ArithCoder coder;
    coder.InitDecoder(d + start, length - start);
    result = DecodeRefinement(params, coder, contexts.Bytes(), *bitmap);
    if (result == 0) ComposeOntoPage(page);
  }
  if (result == 0 && Truncated()) result = -1;  // data that stopped short still give what they hold
  result = SettleBitmap(result);
  FinishDecode();
  return result;
}
