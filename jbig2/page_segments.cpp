/*
 * Reads the two page-describing segments: ApplyTo copies the page information fields into a
 * Jbig2Page, and EndRow checks an end-of-stripe row.
 */
#include "jbig2/page_segments.h"

#include "jbig2/page.h"

void Jbig2PageInfoSegment::ApplyTo(Jbig2Page& page) const {
  const std::uint8_t* d = data.Data();
  const std::size_t n = UsableLength();
  page.width = ReadBE32(d, n, 0);
  page.height = ReadBE32(d, n, 4);
  page.x_resolution = ReadBE32(d, n, 8);
  page.y_resolution = ReadBE32(d, n, 12);
  page.flags = n > 16 ? d[16] : 0;
  const std::uint16_t striping = ReadBE16(d, n, 17);
  // An unknown height forces striping, since only end-of-stripe rows can then give the height.
  page.striped = (striping & 0x8000) != 0 || page.height == kJbig2UnknownHeight;
  page.max_stripe_size = striping & 0x7FFF;
  page.default_operator = (page.flags >> 3) & 3;
  page.operator_overridden = (page.flags & 0x40) != 0;
  page.has_information = true;
}

// Page information decodes to nothing; pages read it through ApplyTo.
int Jbig2PageInfoSegment::Decode(Jbig2Page*) {
  decoded = true;
  return 0;
}

std::int64_t Jbig2EndOfStripeSegment::EndRow() const {
  const std::uint32_t row = ReadBE32(data.Data(), UsableLength(), 0);
  return row > 65535 ? std::int64_t{-1} : std::int64_t{row};
}

int Jbig2EndOfStripeSegment::Decode(Jbig2Page*) {
  decoded = true;
  return EndRow() < 0 ? -1 : 0;
}
