// DJB2_SymbolsAnalyzer: splits a page into 8-connected components and
// merges identical ones into symbols, for symbol-dictionary coding.
// Matching is exact, so coding the result stays lossless. When black is the
// majority the white pixels are taken as the components instead (the
// symbols then come out complemented: 0 on the component, 1 around it).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/platform/memory.h"

struct Jbig2Instance {
  std::uint32_t x = 0, y = 0;  // top left of the component's box
  std::uint32_t symbol = 0;    // index into the sorted symbols
};

class DJB2_SymbolsAnalyzer : public MKAllocated {
 public:
  // 0, 0x820503ea when (width + 2) x (height + 2) exceeds 0x7FFFFFFF, or
  // 0x820503e8 when memory runs out.
  std::int32_t Analyze(const DJBig2Image& page);

  bool Inverted() const { return inverted_; }
  // Sorted by height, then width, then pixel count.
  std::vector<std::unique_ptr<DJBig2Image>>& Symbols() { return images_; }
  // In the order the components were found (row by row).
  std::vector<Jbig2Instance>& Instances() { return instances_; }

 private:
  struct Symbol {
    std::uint32_t width, height, pixels;
    std::vector<std::uint8_t> bits;  // (width + 7) / 8 bytes a row
  };
  struct Key {
    std::uint32_t height, width, pixels;
    auto operator<=>(const Key&) const = default;
  };
  static Key KeyOf(const Symbol& s) { return {s.height, s.width, s.pixels}; }

  std::size_t SearchPosition(const Key& key) const;
  std::uint32_t FindOrAdd(Symbol&& candidate);
  bool MakeImages();

  bool inverted_ = false;
  std::vector<Symbol> symbols_;       // in creation order
  std::vector<std::uint32_t> sorted_;  // creation indices, sorted by key
  std::vector<Jbig2Instance> instances_;
  std::vector<std::unique_ptr<DJBig2Image>> images_;
};
