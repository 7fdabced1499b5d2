#include "jbig2/generic_region_segment.h"

#include <algorithm>

#include "jbig2/generic_region.h"
#include "jbig2/page.h"

namespace {
constexpr std::size_t kFlagsOffset = kJbig2RegionInfoSize;  // generic region flags byte
constexpr std::size_t kRowCountSize = 4;
}  // namespace

std::size_t Jbig2GenericRegionSegment::CodedDataStart() const {
  if (data.Size() <= kFlagsOffset) return 0;
  const std::uint8_t flags = data.Data()[kFlagsOffset];
  if (flags & 1) return kFlagsOffset + 1;
  return kFlagsOffset + 1 + (((flags >> 1) & 3) == 0 ? 8 : 2);
}

std::size_t Jbig2GenericRegionSegment::AppendData(const std::uint8_t* bytes, std::size_t count) {
  if (data_length != kJbig2UnknownLength) return Jbig2Segment::AppendData(bytes, count);
  // Unknown length: take bytes one arrival at a time and look for the end
  // marker in what is new; the bytes after the row count belong to the
  // next segment.
  const std::size_t before = data.Size();
  if (!data.Append(bytes, count)) return 0;
  const std::size_t start = CodedDataStart();
  if (start == 0) return count;
  if (scan_position_ < start) scan_position_ = start;
  const std::uint8_t* d = data.Data();
  const std::uint8_t m0 = (d[kFlagsOffset] & 1) ? 0x00 : 0xFF, m1 = (d[kFlagsOffset] & 1) ? 0x00 : 0xAC;
  for (; scan_position_ + 1 < data.Size(); ++scan_position_) {
    if (d[scan_position_] != m0 || d[scan_position_ + 1] != m1) continue;
    const std::size_t end = scan_position_ + 2 + kRowCountSize;
    if (end > data.Size()) return count;  // wait for the row count
    row_count_ = ReadBE32(d, data.Size(), scan_position_ + 2);
    row_count_known_ = true;
    // end > before: the marker was not complete before this arrival.
    data_length = static_cast<std::uint32_t>(end);
    const std::size_t taken = end - before;
    // Keep only the segment's own bytes.
    data.Truncate(end);
    data.ShrinkToFit();  // what arrived may have held much more than this segment
    return taken;
  }
  return count;
}

int Jbig2GenericRegionSegment::Decode(Jbig2Page* page) {
  if (decoded) return 0;
  if (int failure = 0; !StartDecode(page, failure)) return failure;
  const std::uint8_t* d = data.Data();
  std::size_t length = UsableLength();
  if (row_count_known_) length -= kRowCountSize;  // the marker stays: it ends the coded data
  Jbig2GenericParams params;
  const std::uint8_t flags = length > kFlagsOffset ? d[kFlagsOffset] : 0;
  params.mmr = flags & 1;
  params.gb_template = params.mmr ? 0 : (flags >> 1) & 3;
  params.tpgdon = (flags >> 3) & 1;
  std::size_t start = kFlagsOffset + 1;
  if (!params.mmr) {
    const std::size_t at_bytes = params.gb_template == 0 ? 8 : 2;
    for (std::size_t i = 0; i < at_bytes; ++i)
      params.at[i] = static_cast<std::int8_t>(start + i < length ? d[start + i] : 0);
    start += at_bytes;
  }
  if (length < start) {
    FinishDecode();
    return -1;  // shorter than its own fixed fields
  }
  // An end marker cannot add rows to the region it ends.
  std::uint32_t rows = row_count_known_ ? std::min(row_count_, region_height) : region_height;
  if (!TrimToPage(page, rows)) {
    FinishDecode();
    return 0;  // nothing of it is on the page
  }
  int result = -1;
  bitmap.reset(DJBig2Image::New(region_width, rows));
  if (bitmap) {
    result = DecodeGenericBitmap(params, d + start, length - start, *bitmap);
    if (result == 0) ComposeOntoPage(page);
  }
  // Data that stopped short still give what they hold, but say so.
  if (result == 0 && Truncated()) result = -1;
  result = SettleBitmap(result);
  FinishDecode();
  return result;
}
