/*
 * Splits a bilevel page into 8-connected components of foreground pixels, where foreground is
 * black, or white on a mostly black page. Each component is cut to its box and matched exactly
 * against the distinct symbols found so far. sorted_ keeps their indexes ordered by key, so
 * SearchPosition can binary-search it and FindOrAdd can insert in order. Every component becomes
 * an instance holding its page position and symbol index; the indexes are renumbered into sorted
 * order at the end, and MakeImages turns the sorted symbols into bitmaps.
 */
#include "jbig2/symbols_analyzer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "jbig2/jbig2_new.h"
#include "pdfcodecs/result_codes.h"

namespace {

// Work map values.
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kForeground = 1;
// Marks pixels already pushed in the current fill, distinct from foreground so each pixel is
// pushed at most once.
constexpr std::uint8_t kInComponent = 3;

// Beyond these the page is no text a dictionary would help: analysis
// fails (the page is coded as a generic region) instead of spending time
// quadratic in the symbols on sorted inserts and equal-key scans.
constexpr std::size_t kMaxDistinctSymbols = 1u << 15;
constexpr std::size_t kMaxInstances = 1u << 20;
constexpr std::size_t kMaxEqualKeys = 1024;
// Returned by FindOrAdd when a limit is reached.
constexpr std::uint32_t kTooMany = 0xFFFFFFFFu;

// Counts set bits row by row, masking the last byte to the bits within the width. A width of 13
// gives the mask 0xF8, which keeps 5 bits; a multiple of 8 keeps all 8.
std::uint64_t CountBlack(const DJBig2Image& page) {
  const std::uint32_t packed = page.PackedRowBytes();
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - page.width % 8) % 8));
  std::uint64_t count = 0;
  for (std::uint32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* row = page.Row(y);
    for (std::uint32_t i = 0; i + 1 < packed; ++i) count += static_cast<unsigned>(std::popcount(row[i]));
    count += static_cast<unsigned>(std::popcount(static_cast<std::uint8_t>(row[packed - 1] & last_mask)));
  }
  return count;
}

}  // namespace

// Returns the sorted position of an equal key, or else where the key would be inserted. With keys
// 2, 5, 9, a key of 6 gives 2 and a key of 10 gives 3; an empty list gives 0.
std::size_t DJB2_SymbolsAnalyzer::SearchPosition(const Key& key) const {
  const std::size_t n = sorted_.size();
  if (n == 0) return 0;
  auto at = [&](std::size_t i) { return KeyOf(symbols_[sorted_[i]]); };
  std::size_t lo = 0, hi = n;
  while (hi - lo > 1) {
    const std::size_t m = (lo + hi) / 2;
    const Key km = at(m);
    if (key == km) return m;
    if (key < km)
      hi = m;
    else
      lo = m;
  }
  // The narrowed pair lo, hi can still leave the key before lo, between them or after hi.
  if (key <= at(lo)) return lo;
  if (hi == n) return hi;
  if (key > at(hi)) return hi + 1;
  return hi;
}

std::uint32_t DJB2_SymbolsAnalyzer::FindOrAdd(Symbol&& candidate) {
  const Key key = KeyOf(candidate);
  const std::size_t pos = SearchPosition(key);
  auto same = [&](std::size_t i) {
    const Symbol& s = symbols_[sorted_[i]];
    return KeyOf(s) == key && s.bits == candidate.bits;
  };
  // Equal keys sit together around the position: backwards from it, then
  // forwards past it, each way up to the first other key.
  std::size_t scanned = 0;
  // Counts i down from pos to 0; pos itself is skipped when it equals the size.
  for (std::size_t i = pos + 1; i-- > 0;) {
    if (i >= sorted_.size()) continue;
    if (KeyOf(symbols_[sorted_[i]]) != key || ++scanned > kMaxEqualKeys) break;
    if (same(i)) return sorted_[i];
  }
  // Starts past pos, which the backward scan already checked.
  for (std::size_t i = pos + 1; i < sorted_.size() && KeyOf(symbols_[sorted_[i]]) == key; ++i) {
    if (++scanned > kMaxEqualKeys) break;
    if (same(i)) return sorted_[i];
  }
  // Giving up keeps the search linear in kMaxEqualKeys rather than in the number of symbols with
  // the same key.
  if (scanned > kMaxEqualKeys || symbols_.size() >= kMaxDistinctSymbols) return kTooMany;
  const auto index = static_cast<std::uint32_t>(symbols_.size());
  symbols_.push_back(std::move(candidate));
  // Inserting at the search position keeps sorted_ ordered, while symbols_ keeps creation order so
  // instance indexes stay valid until they are renumbered.
  sorted_.insert(sorted_.begin() + static_cast<std::ptrdiff_t>(pos), index);
  return index;
}

bool DJB2_SymbolsAnalyzer::MakeImages() {
  images_.clear();
  // Images are built in sorted order, so image i belongs to sorted position i.
  images_.reserve(sorted_.size());
  for (std::uint32_t index : sorted_) {
    const Symbol& s = symbols_[index];
    std::unique_ptr<DJBig2Image> image(DJBig2Image::New(s.width, s.height));
    if (!image) return false;
    // Uses the same row packing as Symbol::bits, so each row copies whole.
    const std::uint32_t row_bytes = (s.width + 7) / 8;
    for (std::uint32_t y = 0; y < s.height; ++y)
      std::memcpy(image->Row(y), s.bits.data() + static_cast<std::size_t>(y) * row_bytes, row_bytes);
    // Inverts back, so the images show the page's own colours.
    if (inverted_) image->Invert();
    images_.push_back(std::move(image));
  }
  return true;
}

std::int32_t DJB2_SymbolsAnalyzer::Analyze(const DJBig2Image& page) {
  // The map has a 1-pixel background border on every side, so the neighbour offsets never leave
  // it.
  const std::uint64_t map_width = std::uint64_t{page.width} + 2, map_height = std::uint64_t{page.height} + 2;
  if (map_width * map_height > 0x7FFFFFFF) return pdfcodecs::rc::kJbig2EncodeFailure;
  if (!page.data) return pdfcodecs::rc::kOutOfMemory;
  try {
    symbols_.clear();
    sorted_.clear();
    instances_.clear();
    // Foreground is white when black covers more than half of the map area, border included: a
    // 10×10 page maps to 144 pixels and needs more than 72 black.
    inverted_ = 2 * CountBlack(page) > map_width * map_height;
    const std::uint8_t flip = inverted_ ? 1 : 0;
    const auto stride = static_cast<std::size_t>(map_width);
    std::vector<std::uint8_t> map(static_cast<std::size_t>(map_width * map_height), kBackground);
    for (std::uint32_t y = 0; y < page.height; ++y) {
      const std::uint8_t* row = page.Row(y);
      std::uint8_t* out = map.data() + (y + 1) * stride + 1;
      // Unpacks each pixel to one byte, flipped when the page is inverted.
      for (std::uint32_t x = 0; x < page.width; ++x) out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ^ flip;
    }

    // One flood fill per component with an explicit stack: a component as
    // large as the page costs memory, not call depth.
    const std::ptrdiff_t s = static_cast<std::ptrdiff_t>(stride);
    const std::ptrdiff_t neighbours[8] = {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1};
    std::vector<std::uint32_t> stack, component;
    std::vector<std::uint32_t> rank;
    // Starting one stride in and ending one stride early skips the top and bottom border rows.
    for (std::size_t start = stride; start < map.size() - stride; ++start) {
      if (map[start] != kForeground) continue;
      component.clear();
      stack.push_back(static_cast<std::uint32_t>(start));
      map[start] = kInComponent;
      // The start pixel's row is the component's top: the scan runs in row order and every earlier
      // foreground pixel already belongs to a finished component, so top never changes.
      std::size_t left = start % stride, right = left, top = start / stride, bottom = top;
      while (!stack.empty()) {
        const std::uint32_t p = stack.back();
        stack.pop_back();
        component.push_back(p);
        const std::size_t px = p % stride, py = p / stride;
        left = std::min(left, px);
        right = std::max(right, px);
        bottom = std::max(bottom, py);
        for (std::ptrdiff_t d : neighbours) {
          const auto q = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + d);
          if (map[q] == kForeground) {
            map[q] = kInComponent;
            stack.push_back(static_cast<std::uint32_t>(q));
          }
        }
      }
      // Cut the component out into a packed bitmap of its box.
      Symbol symbol;
      symbol.width = static_cast<std::uint32_t>(right - left + 1);
      symbol.height = static_cast<std::uint32_t>(bottom - top + 1);
      symbol.pixels = static_cast<std::uint32_t>(component.size());
      const std::size_t row_bytes = (symbol.width + 7) / 8;
      symbol.bits.assign(row_bytes * symbol.height, 0);
      for (std::uint32_t p : component) {
        const std::size_t x = p % stride - left, y = p / stride - top;
        symbol.bits[y * row_bytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        // Cleared to background so the outer scan does not start another fill here.
        map[p] = kBackground;
      }
      const std::uint32_t index = FindOrAdd(std::move(symbol));
      if (index == kTooMany || instances_.size() >= kMaxInstances) return pdfcodecs::rc::kJbig2EncodeFailure;
      // Subtracting 1 turns map coordinates into page coordinates, undoing the border.
      instances_.push_back({static_cast<std::uint32_t>(left - 1), static_cast<std::uint32_t>(top - 1), index});
    }

    // Creation order -> sorted order.
    rank.assign(symbols_.size(), 0);
    for (std::size_t i = 0; i < sorted_.size(); ++i) rank[sorted_[i]] = static_cast<std::uint32_t>(i);
    for (Jbig2Instance& instance : instances_) instance.symbol = rank[instance.symbol];
    if (!MakeImages()) return pdfcodecs::rc::kOutOfMemory;
  } catch (const std::bad_alloc&) {
    return pdfcodecs::rc::kOutOfMemory;
  }
  return 0;
}
