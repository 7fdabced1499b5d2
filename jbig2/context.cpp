#include "jbig2/context.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jbig2/jbig2_new.h"

namespace {

constexpr std::uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kShortestSegmentHeader = 11;
// Room reserved for pages a file header announces: its count is untrusted.
constexpr std::uint32_t kPagesReservedAtMost = 256;
// Referred-to segments nest (a text region refers to a dictionary that
// refers to dictionaries...); real streams stay within a handful.
constexpr int kMaxReferenceDepth = 64;
// A globals chain is at most this long (it cannot loop through InitDecoder,
// but a bound costs nothing).
constexpr int kMaxGlobalsChain = 64;

}  // namespace

Jbig2Context::Jbig2Context(std::uint32_t opts)
    : options(opts), state_(opts & kJbig2OptionEmbedded ? DataIn::kSequentialHeader : DataIn::kFileHeader) {}

Jbig2Context::~Jbig2Context() { MKfree(input_); }

bool Jbig2Context::Buffer(const std::uint8_t* bytes, std::size_t count) {
  if (read_ > 0) {
    std::memmove(input_, input_ + read_, fill_ - read_);
    fill_ -= read_;
    read_ = 0;
  }
  if (fill_ + count > capacity_) {
    std::size_t capacity = capacity_ ? capacity_ : 2048;
    while (capacity < fill_ + count) capacity *= 2;
    auto* grown = static_cast<std::uint8_t*>(MKallocI(capacity, 0xFF));
    if (!grown) return false;
    if (fill_) std::memcpy(grown, input_, fill_);
    MKfree(input_);
    input_ = grown;
    capacity_ = capacity;
  }
  if (count) std::memcpy(input_ + fill_, bytes, count);
  fill_ += count;
  return true;
}

int Jbig2Context::Pump(const std::uint8_t* bytes, std::size_t count) {
  if (state_ == DataIn::kComplete) return 1;
  if (!Buffer(bytes, count)) return -1;
  return RunMachine();
}

bool Jbig2Context::ReadFileHeader(int& answer) {
  const std::size_t held = fill_ - read_;
  const std::uint8_t* p = input_ + read_;
  if (held < 9) return false;
  if (std::memcmp(p, kFileId, sizeof kFileId) != 0) {
    answer = -1;  // not a JBIG2 file; the bytes stay, nothing more is read
    return false;
  }
  file_flags_ = p[8];
  std::size_t size = 9;
  if (!(file_flags_ & 2)) {
    if (held < 13) return false;
    pages_.reserve(std::min(ReadBE32(p, held, 9), kPagesReservedAtMost));
    size = 13;
  }
  read_ += size;
  state_ = (file_flags_ & 1) ? DataIn::kSequentialHeader : DataIn::kRandomAccessHeader;
  return true;
}

bool Jbig2Context::ReadSegmentHeader() {
  const std::size_t held = fill_ - read_;
  if (held < kShortestSegmentHeader) return false;
  const std::uint8_t* p = input_ + read_;
  std::unique_ptr<Jbig2Segment> segment(CreateJbig2Segment(p[4] & 0x3F));
  if (!segment) return false;
  const std::size_t size = segment->ParseHeader(p, held);
  if (size == 0) return false;  // parsed again from its start when more arrive
  read_ += size;
  segment->context = this;
  by_number_.emplace(segment->number, segment.get());
  const bool end_of_file = segment->type == kJbig2EndOfFile;
  segments_.push_back(std::move(segment));
  if (state_ == DataIn::kSequentialHeader)
    state_ = DataIn::kSequentialData;
  else if (end_of_file)
    state_ = DataIn::kRandomAccessData;
  return true;
}

bool Jbig2Context::ReadSegmentData() {
  Jbig2Segment& segment = *segments_[data_segment_];
  read_ += segment.AppendData(input_ + read_, fill_ - read_);
  if (!segment.Complete()) return false;
  ++data_segment_;
  if (state_ == DataIn::kSequentialData)
    state_ = DataIn::kSequentialHeader;
  else if (data_segment_ == segments_.size())
    state_ = DataIn::kComplete;
  return true;
}

int Jbig2Context::RunMachine() {
  for (;;) {
    int answer = 0;
    bool progressed = false;
    switch (state_) {
      case DataIn::kFileHeader:
        progressed = ReadFileHeader(answer);
        break;
      case DataIn::kSequentialHeader:
      case DataIn::kRandomAccessHeader:
        progressed = ReadSegmentHeader();
        break;
      case DataIn::kSequentialData:
      case DataIn::kRandomAccessData:
        progressed = ReadSegmentData();
        break;
      case DataIn::kComplete:
        return 1;
    }
    if (!progressed) return answer;
  }
}

Jbig2Page* Jbig2Context::FindPage(std::uint32_t number) {
  const auto found = page_index_.find(number);
  return found == page_index_.end() ? nullptr : found->second;
}

Jbig2Page* Jbig2Context::AddPage(std::uint32_t number) {
  std::unique_ptr<Jbig2Page> page(Jbig2New<Jbig2Page>());
  if (!page) return nullptr;
  page->number = number;
  try {
    pages_.push_back(std::move(page));
    page_index_.emplace(number, pages_.back().get());
  } catch (const std::bad_alloc&) {
    if (!pages_.empty() && pages_.back()->number == number && !FindPage(number)) pages_.pop_back();
    return nullptr;
  }
  return pages_.back().get();
}

int Jbig2Context::PreDecode() {
  // Each segment is grouped once: a second call takes only the segments
  // pumped since, instead of listing every segment twice.
  for (; grouped_ < segments_.size(); ++grouped_) {
    Jbig2Segment* segment = segments_[grouped_].get();
    if (segment->page_association == 0) continue;
    Jbig2Page* page = FindPage(segment->page_association);
    if (!page) page = AddPage(segment->page_association);
    if (!page) return -1;
    page->segments.push_back(segment);
  }
  // A page without usable information fails, but does not keep the pages
  // after it from being prepared.
  int result = 0;
  for (auto& page : pages_)
    if (PreparePageInformation(*page) < 0) result = -1;
  return result;
}

std::uint32_t Jbig2Context::PagesCount() {
  if (!pages_.empty()) return static_cast<std::uint32_t>(pages_.size());
  for (auto& segment : segments_) {
    if (segment->type != kJbig2PageInformation || FindPage(segment->page_association)) continue;
    if (!AddPage(segment->page_association)) break;
  }
  return static_cast<std::uint32_t>(pages_.size());
}

Jbig2Segment* Jbig2Context::Lookup(std::uint32_t number) const {
  const Jbig2Context* context = this;
  for (int step = 0; context && step < kMaxGlobalsChain; ++step, context = context->globals) {
    auto found = context->by_number_.find(number);
    if (found != context->by_number_.end()) return found->second;
  }
  return nullptr;
}

bool Jbig2Context::ChargeKeptPixels(std::uint64_t pixels) {
  // Twice the largest page: a page-sized intermediate region and its
  // refinement, or the symbols of many dictionaries.
  constexpr std::uint64_t kBudget = 2 * kJbig2MaxPixels;
  if (pixels > kBudget - kept_pixels_) return false;
  kept_pixels_ += pixels;
  return true;
}

int Jbig2Context::DecodeReferredSegment(const Jbig2Segment& from, std::uint32_t number, Jbig2Page* page) {
  Jbig2Segment* target = Lookup(number);
  // A reference may only look back; anything else could loop.
  if (!target || target == &from || (target->context == this && number >= from.number)) return -1;
  if (reference_depth_ >= kMaxReferenceDepth) return -1;
  ++reference_depth_;
  const int result = target->DecodeOnce(page);
  --reference_depth_;
  return result;
}

const Jbig2HuffmanTable* Jbig2Context::StandardTable(unsigned index) {
  if (index >= kJbig2StandardTableCount) return nullptr;
  std::unique_ptr<Jbig2HuffmanTable>& table = standard_tables_[index];
  if (!table) {
    table.reset(Jbig2New<Jbig2HuffmanTable>());
    if (table && !BuildStandardHuffmanTable(index, *table)) table.reset();
  }
  return table.get();
}
