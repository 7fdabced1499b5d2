/*
 * Decodes a pattern dictionary once: the header gives template, pattern size and GRAYMAX, the
 * generic decoder fills one collective bitmap, and Jbig2PatternRows is built from it when it
 * qualifies; the segment data is freed afterwards.
 */
#include "jbig2/pattern_dictionary_segment.h"

#include "jbig2/generic_region.h"
#include "jbig2/jbig2_new.h"

namespace {
constexpr std::size_t kHeaderSize = 7;  // flags, HDPW, HDPH, GRAYMAX
}  // namespace

int Jbig2PatternDictionarySegment::Decode(Jbig2Page*) {
  if (decoded) return 0;
  decoded = true;
  const std::uint8_t* d = data.Data();
  const std::size_t length = UsableLength();
  int result = -1;
  if (length >= kHeaderSize) {
    Jbig2GenericParams params;
    params.mmr = d[0] & 1;
    params.gb_template = (d[0] >> 1) & 3;
    pattern_width = d[1];
    pattern_height = d[2];
    gray_max = ReadBE32(d, length, 3);
    SetNominalAt(params);
    // The first adaptive pixel sits one pattern width to the left.
    params.at[0] = static_cast<std::int16_t>(-pattern_width);
    params.at[1] = 0;
    // The collective bitmap must fit in 32 bits of width before the pixel
    // cap of the bitmap itself is asked (GRAYMAX may be 2^32 - 1).
    const std::uint64_t width = (static_cast<std::uint64_t>(gray_max) + 1) * pattern_width;
    // For example GRAYMAX 3 with HDPW 8 gives a 32-pixel-wide collective bitmap.
    if (width <= UINT32_MAX) collective.reset(DJBig2Image::New(static_cast<std::uint32_t>(width), pattern_height));
    if (collective) result = DecodeGenericBitmap(params, d + kHeaderSize, length - kHeaderSize, *collective);
    if (result != 0) collective.reset();
    if (result == 0) {
      rows.reset(Jbig2New<Jbig2PatternRows>());
      // A failed Build only clears rows; collective still holds the patterns.
      if (rows && !rows->Build(*collective, pattern_width, pattern_height, static_cast<std::uint64_t>(gray_max) + 1))
        rows.reset();
    }
  }
  if (result == 0 && Truncated()) result = -1;
  data.Release();
  return result;
}
