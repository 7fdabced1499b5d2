// Jbig2Context: the decoder's state behind DJbig2Codec. It buffers pumped
// bytes, runs the data-in machine that splits them into segment headers
// and data, owns the segments and the pages, and resolves referred-to
// segment numbers through its own list and the globals chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jbig2/huffman_table.h"
#include "jbig2/page.h"
#include "jbig2/segment.h"
#include "pdfcodecs/platform/memory.h"

inline constexpr std::uint32_t kJbig2OptionEmbedded = 1;  // decode side: no file header

class Jbig2Context : public MKAllocated {
 public:
  // State of the data-in machine.
  enum class DataIn : std::int32_t {
    kFileHeader = 0,
    kSequentialHeader = 1,
    kSequentialData = 2,
    kRandomAccessHeader = 3,
    kRandomAccessData = 4,
    kComplete = 5,
  };

  explicit Jbig2Context(std::uint32_t options);
  ~Jbig2Context();
  Jbig2Context(const Jbig2Context&) = delete;
  Jbig2Context& operator=(const Jbig2Context&) = delete;

  // PumpData: 0 taken, 1 random-access file complete, -1 not a JBIG2 file
  // (or out of memory).
  int Pump(const std::uint8_t* bytes, std::size_t count);
  // Groups the segments not grouped yet into pages and prepares every page.
  int PreDecode();
  std::uint32_t PagesCount();
  Jbig2Page* FindPage(std::uint32_t number);

  // The segment with that number here or along the globals chain.
  Jbig2Segment* Lookup(std::uint32_t number) const;
  // Decodes segment `number` as a reference of `from`: -1 when it is
  // missing, is `from` itself or comes after it, or references nest too
  // deep (a chain of thousands would exhaust the stack).
  int DecodeReferredSegment(const Jbig2Segment& from, std::uint32_t number, Jbig2Page* page);

  // Encode side: a page with that number (null when out of memory), and a
  // segment stored under the next number (1, 2, ...) and listed with its
  // page; null when out of memory (the segment is then freed).
  Jbig2Page* CreatePage(std::uint32_t number) { return AddPage(number); }
  Jbig2Segment* Register(std::unique_ptr<Jbig2Segment> segment);
  const std::vector<std::unique_ptr<Jbig2Page>>& Pages() const { return pages_; }

  // Standard code table B.(index + 1), built on first use and kept; null
  // when memory runs out.
  const Jbig2HuffmanTable* StandardTable(unsigned index);

  // Pixels kept for the context's life (exported symbols, intermediate
  // region bitmaps) count against one budget, so that a few bytes of
  // segments repeating references cannot hold gigabytes; false (nothing
  // charged) once the budget would be exceeded.
  bool ChargeKeptPixels(std::uint64_t pixels);

  DataIn State() const { return state_; }
  std::uint8_t FileFlags() const { return file_flags_; }
  const std::vector<std::unique_ptr<Jbig2Segment>>& Segments() const { return segments_; }

  std::int32_t callback_argument = 0;
  void* first_callback = nullptr;
  void* second_callback = nullptr;
  std::uint32_t options;
  Jbig2Context* globals = nullptr;  // not owned

 private:
  bool Buffer(const std::uint8_t* bytes, std::size_t count);
  int RunMachine();
  bool ReadFileHeader(int& answer);
  bool ReadSegmentHeader();
  bool ReadSegmentData();
  Jbig2Page* AddPage(std::uint32_t number);

  // Pumped bytes not yet consumed: [read_, fill_) of input_.
  std::uint8_t* input_ = nullptr;
  std::size_t capacity_ = 0, read_ = 0, fill_ = 0;
  DataIn state_;
  std::uint8_t file_flags_ = 0;
  std::size_t data_segment_ = 0;
  std::vector<std::unique_ptr<Jbig2Segment>> segments_;
  std::unordered_map<std::uint32_t, Jbig2Segment*> by_number_;  // the first of each number
  std::vector<std::unique_ptr<Jbig2Page>> pages_;
  // Page number -> page: one lookup per segment, however many pages.
  std::unordered_map<std::uint32_t, Jbig2Page*> page_index_;
  std::unique_ptr<Jbig2HuffmanTable> standard_tables_[kJbig2StandardTableCount];
  int reference_depth_ = 0;
  std::uint64_t kept_pixels_ = 0;
  std::size_t grouped_ = 0;  // segments PreDecode has put into pages
};
