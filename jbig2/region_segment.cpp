/*
 * Region decoders wrap their own decoding in these steps. StartDecode reads the region information
 * and decodes the referred segments, and on failure it finishes the segment itself so the caller
 * can just return. Type bit 1 marks an immediate region: its rows are trimmed to the page and its
 * bitmap is drawn there and then dropped. Otherwise the bitmap is kept against the context's pixel
 * budget, and FinishDecode marks the segment decoded and frees its data.
 */
#include "jbig2/region_segment.h"

#include "jbig2/context.h"
#include "jbig2/page.h"

void Jbig2RegionSegment::ReadRegionInfo() {
  const std::uint8_t* d = data.Data();
  const std::size_t n = UsableLength();
  region_width = ReadBE32(d, n, 0);
  region_height = ReadBE32(d, n, 4);
  region_x = ReadBE32(d, n, 8);
  region_y = ReadBE32(d, n, 12);
  // A missing flags byte gives operator 0; only the low 3 bits select the combination operator.
  region_flags = n > 16 ? d[16] : 0;
  combination_operator = region_flags & 7;
}

void Jbig2RegionSegment::ComposeOntoPage(Jbig2Page* page) const {
  if (!(type & 2) || !page || !page->bitmap || !bitmap) return;
  // Positions are unsigned in the stream; encoders write negative offsets
  // as their two's complement.
  ComposeBitmap(page->bitmap.get(), bitmap.get(), static_cast<std::int32_t>(region_x),
                static_cast<std::int32_t>(region_y), bitmap->width, bitmap->height, 0, 0, combination_operator);
}

bool Jbig2RegionSegment::TrimToPage(const Jbig2Page* page, std::uint32_t& rows) const {
  if (!(type & 2) || !page || !page->bitmap) return true;
  // region_y is read as signed, so this counts the rows from the region's top to the page bottom:
  // page height 100 with region_y 0xFFFFFFF6 (-10) gives 110, and region_y 120 gives -20.
  const std::int64_t below_page =
      static_cast<std::int64_t>(page->bitmap->height) - static_cast<std::int32_t>(region_y);
  if (below_page <= 0 && rows != 0) return false;
  if (below_page < rows) rows = static_cast<std::uint32_t>(below_page);
  return true;
}

bool Jbig2RegionSegment::StartDecode(Jbig2Page* page, int& failure) {
  ReadRegionInfo();
  failure = DecodeReferred(page);
  if (failure >= 0) return true;
  FinishDecode();
  return false;
}

int Jbig2RegionSegment::SettleBitmap(int result) {
  if ((type & 2) || result < 0 || !bitmap) {
    bitmap.reset();
    return result;
  }
  // The charge is width × height in 64 bits, so the product cannot overflow; with no context the
  // bitmap cannot be kept and the region fails.
  if (!context || !context->ChargeKeptPixels(static_cast<std::uint64_t>(bitmap->width) * bitmap->height)) {
    bitmap.reset();
    return -1;
  }
  return result;
}

void Jbig2RegionSegment::FinishDecode() {
  decoded = true;
  data.Release();
}
