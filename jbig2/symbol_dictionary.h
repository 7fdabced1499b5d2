// Symbol dictionary segments (type 0, T.88 6.5 and 7.4.2): new symbols
// decoded by height class (generic bitmaps, refinement/aggregation, or
// Huffman-coded collective bitmaps), then the export flags choose which of
// the input and new symbols the dictionary offers to text regions.
#pragma once

#include "jbig2/segment.h"
#include "jbig2/symbol_array.h"

class Jbig2SymbolDictionarySegment : public Jbig2Segment {
 public:
  Jbig2SymbolDictionarySegment();
  ~Jbig2SymbolDictionarySegment() override;
  int Decode(Jbig2Page* page) override;

  const Jbig2SymbolArray& Exported() const { return exported_; }
  // The contexts kept for a later dictionary (context-retained bit);
  // null when there are none.
  const std::uint8_t* GenericContexts(std::size_t& size) const {
    size = generic_size_;
    return generic_contexts_;
  }
  const std::uint8_t* RefinementContexts(std::size_t& size) const {
    size = refinement_size_;
    return refinement_contexts_;
  }

 private:
  int DecodeDictionary();
  void FreeContexts();

  Jbig2SymbolArray exported_{true};
  std::uint8_t* generic_contexts_ = nullptr;
  std::size_t generic_size_ = 0;
  std::uint8_t* refinement_contexts_ = nullptr;
  std::size_t refinement_size_ = 0;
};

// Dictionaries decode at most this many new symbols: each costs a pointer
// and at least a handful of decisions, and real ones hold thousands.
inline constexpr std::uint32_t kJbig2MaxNewSymbols = 1u << 20;
// The pixels of all new symbols of one dictionary: a quarter of the
// largest page. The glyphs of a page cover a small part of it.
inline constexpr std::uint64_t kJbig2MaxSymbolPixels = kJbig2MaxPixels / 4;
// The symbols a dictionary or text region takes from the dictionaries it
// refers to (one dictionary referred to many times counts each time).
inline constexpr std::uint64_t kJbig2MaxInputSymbols = 4 * std::uint64_t{kJbig2MaxNewSymbols};
