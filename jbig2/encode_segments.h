// The segments the encode side of DJbig2Codec builds for a page. Each
// produces its data once, in Encode, from plain inputs it was given when
// the page's segments were made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "jbig2/segment.h"
#include "jbig2/symbols_analyzer.h"
#include "jbig2/text_region_writer.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

struct Jbig2Page;

// Type 48: the page's size and resolution, flags "eventually lossless".
class Jbig2PageInfoWriter : public Jbig2Segment {
 public:
  explicit Jbig2PageInfoWriter(const Jbig2Page& page) : page_(page) {}
  int Encode(Jbig2Context* context) override;

 private:
  const Jbig2Page& page_;
};

// Type 39: one bitmap (the page's own, or a box cut from it) at (x, y).
class Jbig2GenericRegionWriter : public Jbig2Segment {
 public:
  Jbig2GenericRegionWriter(const DJBig2Image* bitmap, std::unique_ptr<DJBig2Image> owned, std::uint32_t x,
                           std::uint32_t y)
      : bitmap_(bitmap), owned_(std::move(owned)), x_(x), y_(y) {}
  int Encode(Jbig2Context* context) override;

 private:
  const DJBig2Image* bitmap_;
  std::unique_ptr<DJBig2Image> owned_;
  std::uint32_t x_, y_;
};

// Type 0: the analysed symbols, sorted.
class Jbig2SymbolDictWriter : public Jbig2Segment {
 public:
  explicit Jbig2SymbolDictWriter(std::vector<std::unique_ptr<DJBig2Image>> symbols) : symbols_(std::move(symbols)) {}
  int Encode(Jbig2Context* context) override;
  const std::vector<std::unique_ptr<DJBig2Image>>& Symbols() const { return symbols_; }

 private:
  std::vector<std::unique_ptr<DJBig2Image>> symbols_;
};

// Type 6: the instances of the dictionary it refers to, over the page.
class Jbig2TextRegionWriter : public Jbig2Segment {
 public:
  Jbig2TextRegionWriter(const Jbig2TextRegionPage& page, std::vector<Jbig2Instance> instances,
                        std::vector<std::uint32_t> symbol_widths)
      : page_(page), instances_(std::move(instances)), symbol_widths_(std::move(symbol_widths)) {}
  int Encode(Jbig2Context* context) override;

 private:
  Jbig2TextRegionPage page_;
  std::vector<Jbig2Instance> instances_;
  std::vector<std::uint32_t> symbol_widths_;
};
