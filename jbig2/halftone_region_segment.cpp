#include "jbig2/halftone_region_segment.h"

#include <algorithm>

#include "jbig2/context.h"
#include "jbig2/grayscale_image.h"
#include "jbig2/page.h"
#include "jbig2/pattern_dictionary_segment.h"

namespace {

constexpr std::size_t kFlagsOffset = kJbig2RegionInfoSize;
constexpr std::size_t kCodedDataOffset = 38;

// The grid cells a halftone may have: a gray-scale image holds up to 4
// bytes per cell besides two bit planes, so this keeps it within the
// memory of one bitmap at the pixel cap. A grid this size already puts
// more than one cell on every pixel of most regions.
constexpr std::uint64_t kMaxCells = kJbig2MaxPixels / 32;

struct Grid {
  std::uint32_t width, height;  // HGW, HGH
  std::int32_t x, y;            // HGX, HGY: the origin in 1/256 pixel
  std::uint16_t step_x, step_y;  // HRX, HRY

  // Where cell (m = row, n = column) puts its pattern's top left corner.
  // Shifts, not divisions: the origin -300 puts cell 0 at x = -2.
  std::int64_t CellX(std::uint32_t m, std::uint32_t n) const {
    return (x + static_cast<std::int64_t>(m) * step_y + static_cast<std::int64_t>(n) * step_x) >> 8;
  }
  std::int64_t CellY(std::uint32_t m, std::uint32_t n) const {
    return (y + static_cast<std::int64_t>(m) * step_x - static_cast<std::int64_t>(n) * step_y) >> 8;
  }
};

// The number of bits a gray value needs for count patterns.
std::uint32_t BitsFor(std::uint64_t count) {
  std::uint32_t bits = 0;
  while ((std::uint64_t{1} << bits) < count) ++bits;
  return bits;
}

// Whether a pattern at (x, y) misses a width x height area altogether.
bool Outside(std::int64_t x, std::int64_t y, const Jbig2PatternDictionarySegment& patterns, std::uint32_t width,
             std::uint32_t height) {
  return x + patterns.pattern_width <= 0 || x >= width || y + patterns.pattern_height <= 0 || y >= height;
}

// Marks the cells whose pattern lies wholly outside the region (T.88
// 6.6.5.1): 1 when some do, 0 when none do (skipping is then off), -1
// when memory runs out.
int MarkSkippedCells(const Grid& grid, const Jbig2PatternDictionarySegment& patterns, std::uint32_t width,
                     std::uint32_t height, DJBig2Image& skip) {
  if (!skip.Create(grid.width, grid.height)) return -1;
  skip.Clear(0);
  bool any = false;
  for (std::uint32_t m = 0; m < grid.height; ++m)
    for (std::uint32_t n = 0; n < grid.width; ++n)
      if (Outside(grid.CellX(m, n), grid.CellY(m, n), patterns, width, height)) {
        skip.Row(m)[n >> 3] |= static_cast<std::uint8_t>(0x80 >> (n & 7));
        any = true;
      }
  return any ? 1 : 0;
}

// Draws each cell's pattern (by its gray value; a value past the last
// pattern draws the last) into target with op. False, part drawn, when
// the patterns would cover the target more than kMaxOverdraw times over:
// a grid with steps of 0 stacks every cell on one spot, and a few bytes
// could otherwise ask for 2^25 cells of 255 x 255 pixels each.
constexpr std::uint64_t kMaxOverdraw = 16;

bool DrawCells(const Grid& grid, const Jbig2GrayScaleImage* gray, const Jbig2PatternDictionarySegment& patterns,
               std::int32_t op, DJBig2Image& target) {
  const std::uint64_t last = patterns.gray_max;
  const std::uint64_t area = static_cast<std::uint64_t>(patterns.pattern_width) * patterns.pattern_height;
  const std::uint64_t budget =
      std::max<std::uint64_t>(kMaxOverdraw * target.width * target.height, std::uint64_t{1} << 20);
  std::uint64_t drawn = 0;
  for (std::uint32_t m = 0; m < grid.height; ++m)
    for (std::uint32_t n = 0; n < grid.width; ++n) {
      const std::int64_t x = grid.CellX(m, n), y = grid.CellY(m, n);
      if (Outside(x, y, patterns, target.width, target.height)) continue;
      drawn += area;
      if (drawn > budget) return false;
      const std::uint64_t g = gray ? std::min<std::uint64_t>(gray->Value(n, m), last) : 0;
      if (patterns.rows)
        patterns.rows->Draw(target, x, y, g, op);
      else
        ComposeBitmap(&target, patterns.collective.get(), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                      patterns.pattern_width, patterns.pattern_height,
                      static_cast<std::uint32_t>(g * patterns.pattern_width), 0, op);
    }
  return true;
}

}  // namespace

Jbig2PatternDictionarySegment* Jbig2HalftoneRegionSegment::Patterns() const {
  for (std::uint32_t wanted : referred) {
    Jbig2Segment* segment = context->Lookup(wanted);
    if (segment && segment->type == kJbig2PatternDictionary)
      return static_cast<Jbig2PatternDictionarySegment*>(segment);
  }
  return nullptr;
}

int Jbig2HalftoneRegionSegment::Decode(Jbig2Page* page) {
  if (decoded) return 0;
  if (int failure = 0; !StartDecode(page, failure)) return failure;
  const std::uint8_t* d = data.Data();
  const std::size_t length = UsableLength();
  const Jbig2PatternDictionarySegment* patterns = Patterns();
  if (length < kCodedDataOffset || !patterns || !patterns->collective) {
    FinishDecode();
    return -1;
  }
  const std::uint8_t flags = d[kFlagsOffset];
  Jbig2GrayScaleParams gray_params;
  gray_params.mmr = flags & 1;
  gray_params.gs_template = (flags >> 1) & 3;
  const bool enable_skip = (flags >> 3) & 1;
  const std::int32_t pattern_operator = (flags >> 4) & 7;
  const int default_pixel = (flags >> 7) & 1;
  const Grid grid{ReadBE32(d, length, 18),
                  ReadBE32(d, length, 22),
                  static_cast<std::int32_t>(ReadBE32(d, length, 26)),
                  static_cast<std::int32_t>(ReadBE32(d, length, 30)),
                  ReadBE16(d, length, 34),
                  ReadBE16(d, length, 36)};
  gray_params.bits_per_pixel = BitsFor(static_cast<std::uint64_t>(patterns->gray_max) + 1);
  gray_params.width = grid.width;
  gray_params.height = grid.height;

  std::uint32_t rows = region_height;
  if (!TrimToPage(page, rows)) {
    FinishDecode();
    return 0;  // nothing of it is on the page
  }
  bitmap.reset(DJBig2Image::New(region_width, rows));
  const std::uint64_t cells = static_cast<std::uint64_t>(grid.width) * grid.height;
  if (!bitmap || cells > kMaxCells) {
    bitmap.reset();
    FinishDecode();
    return -1;
  }
  bitmap->Clear(default_pixel);

  int result = 0;
  if (cells > 0) {
    // With one pattern every cell draws it and nothing is coded.
    const bool coded = gray_params.bits_per_pixel > 0;
    DJBig2Image skip;
    if (enable_skip && coded && !gray_params.mmr) {
      const int marked = MarkSkippedCells(grid, *patterns, region_width, region_height, skip);
      if (marked < 0) result = -1;
      if (marked > 0) gray_params.skip = &skip;
    }
    Jbig2GrayScaleImage gray;
    if (coded && result == 0) result = gray.Decode(gray_params, d + kCodedDataOffset, length - kCodedDataOffset);
    if (result == 0 && !DrawCells(grid, coded ? &gray : nullptr, *patterns, pattern_operator, *bitmap)) result = -1;
  }
  if (result == 0) ComposeOntoPage(page);
  if (result == 0 && Truncated()) result = -1;
  result = SettleBitmap(result);
  FinishDecode();
  return result;
}
