// DJBIG2_Codec: collects the page's rows, then codes them as one immediate
// lossless generic region into a pending output that the caller drains.
#include <algorithm>
#include <cstring>
#include <memory>

#include "jbig2/byte_buffer.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/segment.h"
#include "jbig2/segment_writer.h"
#include "jbig2/symbols_analyzer.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/jbig2/jbig2_stream_encoder.h"

namespace {

// Segment type written only for the unfinished symbol-coded region in Encode.
constexpr std::uint8_t kImmediateTextRegion = 6;
// Set in the flags byte of every page information segment that StartPage writes, whatever
// page_flags the caller passes.
constexpr std::uint8_t kEventuallyLossless = 1;

}  // namespace

struct DJBIG2_Codec::State {
  Jbig2ByteBuffer pending;
  // Output bytes stay in pending until SetOutBuffer has handed all of them out; only then is the
  // buffer emptied.
  std::size_t drained = 0;  // bytes of pending already handed out
  std::unique_ptr<DJBig2Image> page;
  // Counts of packed page bytes received and wanted. For example, 13 packed bytes per row and 10
  // rows give 130.
  std::uint64_t taken = 0, expected = 0;
  std::uint32_t first_value = 0;
  std::int32_t second_value = 0;
  // Segment numbers start at 1, because every writer increments this before using it.
  std::uint32_t segment_counter = 0;
  std::uint32_t page_counter = 0;
  std::uint32_t mode = 0;

  // Writes a header with no referred-to segments under the next segment number.
  void StartSegment(std::uint8_t type, std::uint32_t page_association, std::uint32_t data_length) {
    AppendSegmentHeader(pending, ++segment_counter, type, {}, page_association, data_length);
  }
};

// Every method tests state_ for null, so a failed allocation makes them return -1 or 0 instead of
// touching it.
DJBIG2_Codec::DJBIG2_Codec() : state_(Jbig2New<State>()) {}

DJBIG2_Codec::~DJBIG2_Codec() { delete state_; }

std::int32_t DJBIG2_Codec::InitEncoder(std::uint32_t first, std::int32_t second) {
  if (!state_) return -1;
  state_->first_value = first;
  state_->second_value = second;
  return 0;
}

std::int32_t DJBIG2_Codec::AddInfo(const unsigned short*, const unsigned short*) { return -1; }

// Replaces any page still held, so rows from an unended page are dropped. The page information
// data is 4 × 4 + 1 + 2 = 19 bytes, matching the declared length.
std::int32_t DJBIG2_Codec::StartPage(std::uint32_t width, std::uint32_t height, std::uint32_t mode,
                                     std::uint32_t x_resolution, std::uint32_t y_resolution,
                                     std::uint32_t page_flags) {
  if (!state_) return -1;
  State& s = *state_;
  s.page.reset(DJBig2Image::New(width, height));
  if (!s.page) return -1;
  ++s.page_counter;
  s.mode = mode;
  s.StartSegment(kJbig2PageInformation, s.page_counter, 19);
  s.pending.AppendBE32(width);
  s.pending.AppendBE32(height);
  s.pending.AppendBE32(x_resolution);
  s.pending.AppendBE32(y_resolution);
  s.pending.AppendByte(static_cast<std::uint8_t>(page_flags | kEventuallyLossless));
  s.pending.AppendBE16(0);  // not striped
  s.taken = 0;
  // Computed in 64 bits so a large packed row size times the height cannot wrap.
  s.expected = static_cast<std::uint64_t>(s.page->PackedRowBytes()) * height;
  return 0;
}

// Copies input in row order and splits each copy at a row end, since rows live at Row(y). With 13
// packed bytes and taken at 20, y is 1 and x is 7, so at most 6 bytes go into that row. It returns
// 1 while bytes are still wanted and 0 once the page is full; extra input is ignored.
std::int32_t DJBIG2_Codec::SetInBuffer(const unsigned char* data, std::uint32_t size) {
  if (!state_ || !state_->page) return 0;
  State& s = *state_;
  DJBig2Image& page = *s.page;
  const std::uint32_t packed = page.PackedRowBytes();
  std::uint32_t at = 0;
  if (!data) size = 0;
  while (at < size && s.taken < s.expected) {
    const auto y = static_cast<std::uint32_t>(s.taken / packed);
    const auto x = static_cast<std::uint32_t>(s.taken % packed);
    const std::uint32_t n = std::min(size - at, packed - x);
    std::memcpy(page.Row(y) + x, data + at, n);
    at += n;
    s.taken += n;
  }
  return s.taken < s.expected ? 1 : 0;
}

std::int32_t DJBIG2_Codec::Encode() {
  if (!state_ || !state_->page) return -1;
  State& s = *state_;
  DJBig2Image& page = *s.page;
  if (s.mode & kSymbols) {
    std::unique_ptr<DJBig2Image> black_is_1(page.Copy());
    DJB2_SymbolsAnalyzer analyzer;
    if (black_is_1) black_is_1->Invert();
    if (black_is_1 && analyzer.Analyze(*black_is_1) == 0 && !analyzer.Symbols().empty()) {
      // Symbol coding needs a dictionary this class does not write: the
      // region is left unfinished and the caller must drop the output.
      s.StartSegment(kImmediateTextRegion, s.page_counter, 0);
      AppendRegionInfo(s.pending, page.width, page.height, 0, 0);
      return -1;
    }
  }
  Jbig2Box box{0, 0, page.width, page.height};
  // The box is found before the inversion below, so it is searched for pixel value 1 as the page
  // holds them.
  if (s.mode & kBoundingBox) box = FindBoundingBox(page, 1);
  std::unique_ptr<DJBig2Image> crop;
  if (box.Width() != page.width || box.Height() != page.height) {
    crop.reset(CropBitmap(page, box));
    if (!crop) return -1;
  }
  DJBig2Image& region = crop ? *crop : page;
  // Inverts in place, so the held page (or its crop) is changed by Encode.
  region.Invert();  // 1 = black from here on
  // The header's data length is written as 0 and patched once the region data are known; the
  // returned offset locates that field.
  const std::size_t length_at = AppendSegmentHeader(s.pending, s.segment_counter + 1,
                                                    kJbig2ImmediateLosslessGenericRegion, {}, s.page_counter, 0);
  ++s.segment_counter;
  const std::size_t data_start = s.pending.Size();
  // On failure the partly written segment stays in pending.
  if (WriteGenericRegionData(s.pending, region, box.left, box.top) < 0 || s.pending.Failed()) return -1;
  // The length goes in at once, before any of it can be drained.
  PatchBE32(s.pending, length_at, static_cast<std::uint32_t>(s.pending.Size() - data_start));
  return 0;
}

std::int32_t DJBIG2_Codec::EndPage(int end_of_page_segment) {
  if (!state_) return 0;
  State& s = *state_;
  if (end_of_page_segment) s.StartSegment(kJbig2EndOfPage, s.page_counter, 0);
  // After this, SetInBuffer takes no bytes and Encode fails until the next StartPage.
  s.page.reset();
  s.taken = s.expected = 0;
  return 0;
}

std::int32_t DJBIG2_Codec::Finish(int end_of_file_segment) {
  if (state_ && end_of_file_segment) state_->StartSegment(kJbig2EndOfFile, 0, 0);
  return 0;
}

std::uint32_t DJBIG2_Codec::GetAvailOut() const {
  return state_ ? static_cast<std::uint32_t>(state_->pending.Size() - state_->drained) : 0;
}

// Always returns 0 and copies at most size bytes. Emptying pending once fully drained keeps it
// from growing across pages.
std::int32_t DJBIG2_Codec::SetOutBuffer(unsigned char* buffer, std::uint32_t size) {
  if (!state_) return 0;
  State& s = *state_;
  const std::size_t n = std::min<std::size_t>(size, s.pending.Size() - s.drained);
  if (n) std::memcpy(buffer, s.pending.Data() + s.drained, n);
  s.drained += n;
  if (s.drained == s.pending.Size()) {
    s.pending.Truncate(0);
    s.drained = 0;
  }
  return 0;
}
