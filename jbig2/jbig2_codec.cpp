/*
 * A decoding front end over one Jbig2Context. InitDecoder creates the context and sets bit 0 of
 * mode_, and each later query passes Decoding() before it touches the context. Page indices on
 * this interface start at 0, while the context numbers pages from 1, hence FindPage(index + 1).
 * Page bitmaps stay with their pages: GetPageData lends the pixel pointer and FreePageData drops
 * the bitmap.
 */
#include "pdfcodecs/jbig2/jbig2_codec.h"

#include "jbig2/context.h"
#include "jbig2/jbig2_new.h"
#include "pdfcodecs/result_codes.h"

DJbig2Codec::~DJbig2Codec() { delete context_; }

DJbig2Codec& DJbig2Codec::operator=(const DJbig2Codec& other) {
  // Assignment takes nothing from other: this codec loses its context and every mode bit, and
  // needs InitDecoder again.
  if (this == &other) return *this;
  delete context_;
  context_ = nullptr;
  mode_ = 0;
  return *this;
}

void DJbig2Codec::InitDecoder(std::uint32_t options, DJbig2Codec* globals, FirstCallback first, SecondCallback second,
                              std::int32_t callback_argument) {
  delete context_;
  context_ = Jbig2New<Jbig2Context>(options);
  // On allocation failure, bit 0 of mode_ is cleared while context_ is null.
  if (!context_) {
    mode_ &= ~1u;
    return;
  }
  context_->callback_argument = callback_argument;
  context_->first_callback = reinterpret_cast<void*>(first);
  context_->second_callback = reinterpret_cast<void*>(second);
  // A codec cannot be its own globals (lookups would never end).
  if (globals && globals != this) context_->globals = globals->context_;
  mode_ |= 1;
}

std::int32_t DJbig2Codec::PumpData(const unsigned char* data, std::uint32_t count) {
  if (!Decoding()) return -1;
  return context_->Pump(data, count);
}

std::int32_t DJbig2Codec::PreDecode() {
  if (!Decoding()) return -1;
  return context_->PreDecode();
}

std::uint32_t DJbig2Codec::GetPagesCount() {
  // 0xFFFFFFFF marks a codec that is not decoding, distinct from a count of 0.
  if (!Decoding()) return 0xFFFFFFFFu;
  return context_->PagesCount();
}

std::int32_t DJbig2Codec::GetPageInfo(std::uint32_t index, std::uint32_t& width, std::uint32_t& height,
                                      std::uint32_t& x_resolution, std::uint32_t& y_resolution) {
  if (!Decoding()) return -1;
  const Jbig2Page* page = context_->FindPage(index + 1);
  if (!page) return pdfcodecs::rc::kNoSuchPage;
  width = page->width;
  height = page->height;
  x_resolution = page->x_resolution;
  y_resolution = page->y_resolution;
  return 0;
}

std::int32_t DJbig2Codec::DecodePage(std::uint32_t index) {
  if (!Decoding()) return -1;
  Jbig2Page* page = context_->FindPage(index + 1);
  // A missing page gives 0 here, not kNoSuchPage as GetPageInfo returns.
  if (!page) return 0;
  return DecodeJbig2Page(*page);
}

unsigned char* DJbig2Codec::GetPageData(std::uint32_t index) {
  if (!Decoding()) return nullptr;
  Jbig2Page* page = context_->FindPage(index + 1);
  return page && page->bitmap ? page->bitmap->data : nullptr;
}

void DJbig2Codec::FreePageData(std::uint32_t index) {
  if (!Decoding()) return;
  if (Jbig2Page* page = context_->FindPage(index + 1)) page->bitmap.reset();
}

// Tests only that context_ exists, not Decoding().
std::uint8_t DJbig2Codec::GetFileFlags() const { return context_ ? context_->FileFlags() : 0; }

std::uint32_t DJbig2Codec::GetSegmentCount() const {
  return Decoding() ? static_cast<std::uint32_t>(context_->Segments().size()) : 0;
}

bool DJbig2Codec::GetSegmentInfo(std::uint32_t index, SegmentInfo& info) const {
  // GetSegmentCount is 0 when the codec is not decoding, so this check also guards the use of
  // context_ below.
  if (index >= GetSegmentCount()) return false;
  const Jbig2Segment& segment = *context_->Segments()[index];
  info.number = segment.number;
  info.type = segment.type;
  info.page = segment.page_association;
  info.data_length = segment.data_length;
  // Points into the segment's own list, so it stays valid only while the segment exists.
  info.referred = segment.referred.data();
  info.referred_count = static_cast<std::uint32_t>(segment.referred.size());
  return true;
}
