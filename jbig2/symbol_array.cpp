/*
 * Manages the storage of a Jbig2SymbolArray. Allocate sizes a zeroed pointer array in runtime
 * memory once, and Reset releases it, deleting the bitmaps only when the array owns them.
 * CollectReferred fills a non-owning view, in referred-to order, with the exported symbols of
 * every symbol dictionary the segment refers to.
 */
#include "jbig2/symbol_array.h"

#include <cstring>

#include "jbig2/context.h"
#include "jbig2/symbol_dictionary.h"

bool Jbig2SymbolArray::Allocate(std::uint64_t count) {
  Reset();
  if (count == 0) return true;
  // The byte count must fit in 32 bits; with 8-byte pointers, any count above 536870911 fails here
  // rather than wrapping.
  if (count > 0xFFFFFFFFu / sizeof(DJBig2Image*)) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(DJBig2Image*);
  items_ = static_cast<DJBig2Image**>(MKallocI(bytes, 0xFF));
  if (!items_) return false;
  // Every entry starts null, so an owning array that is only partly filled deletes only what was
  // stored.
  std::memset(items_, 0, bytes);
  count_ = static_cast<std::uint32_t>(count);
  return true;
}

void Jbig2SymbolArray::Reset() {
  if (owning_)
    for (std::uint32_t i = 0; i < count_; ++i) delete items_[i];
  MKfree(items_);
  items_ = nullptr;
  count_ = 0;
}

namespace {
template <class F>
void ForEachReferredDictionary(const Jbig2Segment& segment, F f) {
  for (std::uint32_t number : segment.referred) {
    const Jbig2Segment* target = segment.context->Lookup(number);
    if (target && target->type == kJbig2SymbolDictionary)
      f(static_cast<const Jbig2SymbolDictionarySegment&>(*target));
  }
}
}  // namespace

// Makes two passes over the referred dictionaries: the first sums their sizes so the array is
// allocated just once, the second copies the pointers.
bool Jbig2SymbolArray::CollectReferred(const Jbig2Segment& segment) {
  std::uint64_t total = 0;
  ForEachReferredDictionary(segment, [&](const Jbig2SymbolDictionarySegment& d) { total += d.Exported().Size(); });
  // Too many input symbols, or no memory, fails before anything is copied.
  if (total > kJbig2MaxInputSymbols || !Allocate(total)) return false;
  std::uint32_t at = 0;
  bool whole = true;
  ForEachReferredDictionary(segment, [&](const Jbig2SymbolDictionarySegment& d) {
    for (std::uint32_t i = 0; i < d.Exported().Size(); ++i) {
      items_[at] = const_cast<DJBig2Image*>(d.Exported()[i]);
      // A null entry from any dictionary makes the result false, though the view is still filled
      // to the end.
      whole = whole && items_[at++];
    }
  });
  return whole;
}
