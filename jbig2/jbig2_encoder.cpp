// The encode side of DJbig2Codec: pages are kept as bitmaps until Encode,
// which builds each page's segments, lets them produce their data and
// writes them in the organisation the flags ask for.
#include <cstring>
#include <new>

#include "jbig2/context.h"
#include "jbig2/encode_segments.h"
#include "jbig2/jbig2_new.h"
#include "jbig2/segment_writer.h"
#include "jbig2/symbols_analyzer.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

namespace {

// The eight bytes copied to the start of the file header when Encode writes one.
constexpr std::uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kImmediateTextRegion = 6;

// Builds a T from args, stamps it with the segment type and page, and hands it to the context;
// null when either allocation fails, and the unique_ptr then frees the new segment.
template <class T, class... Args>
T* RegisterNew(Jbig2Context& context, std::uint8_t type, std::uint32_t page, Args&&... args) {
  std::unique_ptr<Jbig2Segment> segment(Jbig2New<T>(std::forward<Args>(args)...));
  if (!segment) return nullptr;
  segment->type = type;
  segment->page_association = page;
  return static_cast<T*>(context.Register(std::move(segment)));
}

// Symbol coding of the page; false when the analysis finds nothing to code
// as symbols (or fails), and the page is coded as a generic region.
bool RegisterSymbolSegments(Jbig2Context& context, Jbig2Page& page, int& result) {
  DJB2_SymbolsAnalyzer analyzer;
  if (analyzer.Analyze(*page.bitmap) != 0 || analyzer.Symbols().empty()) return false;
  // The widths are gathered while analyzer.Symbols() is still intact, before it is handed to the
  // dictionary writer with std::move.
  std::vector<std::uint32_t> widths;
  try {
    widths.reserve(analyzer.Symbols().size());
    for (const auto& symbol : analyzer.Symbols()) widths.push_back(symbol->width);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const Jbig2TextRegionPage region{page.width, page.height, analyzer.Inverted()};
  auto* dictionary =
      RegisterNew<Jbig2SymbolDictWriter>(context, kJbig2SymbolDictionary, page.number, std::move(analyzer.Symbols()));
  auto* text = dictionary ? RegisterNew<Jbig2TextRegionWriter>(context, kImmediateTextRegion, page.number, region,
                                                               std::move(analyzer.Instances()), std::move(widths))
                          : nullptr;
  // Answering true with result -1 keeps the caller from falling back to a generic region, so the
  // error is reported instead.
  if (!text) {
    result = -1;
    return true;
  }
  try {
    // The text region names the dictionary by the segment number Register gave it.
    text->referred.push_back(dictionary->number);
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  page.bitmap.reset();
  return true;
}

int RegisterPageSegments(Jbig2Context& context, Jbig2Page& page, std::uint32_t options) {
  // The page mode sits in bits 4-7 of the options, so options 0x25 gives mode 2; a mode above
  // kPageModeSymbols fails before anything is registered.
  const std::uint32_t mode = (options >> 4) & 15;
  if (mode > DJbig2Codec::kPageModeSymbols) return -1;
  // Page information is registered first, so it precedes the page's region segments in numbering
  // and in writing order.
  if (!RegisterNew<Jbig2PageInfoWriter>(context, kJbig2PageInformation, page.number, page)) return -1;
  int result = 0;
  // Symbol coding runs only in symbols mode; a false answer with result still 0 falls through to a
  // generic region.
  const bool symbols = mode == DJbig2Codec::kPageModeSymbols && RegisterSymbolSegments(context, page, result);
  if (result < 0) return result;
  if (!symbols) {
    const DJBig2Image& bitmap = *page.bitmap;
    Jbig2Box box{0, 0, bitmap.width, bitmap.height};
    if (mode == DJbig2Codec::kPageModeBoundingBox) box = FindBoundingBox(bitmap, 0);
    std::unique_ptr<DJBig2Image> crop;
    if (box.Width() != bitmap.width || box.Height() != bitmap.height) {
      crop.reset(CropBitmap(bitmap, box));
      if (!crop) return -1;
    }
    // region stays valid after crop is moved into the writer, because moving a unique_ptr leaves
    // the bitmap where it is; without a crop it points at page.bitmap, which the page keeps.
    const DJBig2Image* region = crop ? crop.get() : &bitmap;
    if (!RegisterNew<Jbig2GenericRegionWriter>(context, kJbig2ImmediateLosslessGenericRegion, page.number, region,
                                               std::move(crop), box.left, box.top))
      return -1;
  }
  page.flags = 1;
  if ((options & DJbig2Codec::kEndOfPageSegments) &&
      !RegisterNew<Jbig2Segment>(context, kJbig2EndOfPage, page.number))
    return -1;
  return 0;
}

// An empty buffer writes nothing; a negative write result becomes its result code, anything else
// 0.
QKRESULT WriteBuffer(QKIO* output, const Jbig2ByteBuffer& bytes) {
  if (bytes.Size() == 0) return 0;
  const std::int64_t r = output->Write(bytes.Data(), static_cast<std::uint32_t>(bytes.Size()));
  return r < 0 ? QKIOResultCode(r) : 0;
}

QKRESULT WriteHeader(QKIO* output, const Jbig2Segment& segment) {
  Jbig2ByteBuffer header;
  AppendSegmentHeader(header, segment);
  if (header.Failed()) return -1;
  return WriteBuffer(output, header);
}

}  // namespace

// Segments are numbered 1, 2, 3 in registration order across all pages; a page association of 0
// joins no page, as for the end-of-file segment.
Jbig2Segment* Jbig2Context::Register(std::unique_ptr<Jbig2Segment> segment) {
  try {
    segment->context = this;
    segment->number = static_cast<std::uint32_t>(segments_.size() + 1);
    Jbig2Page* page = segment->page_association ? FindPage(segment->page_association) : nullptr;
    // Reserving first means the push_back onto the page cannot throw once segments_ already owns
    // the segment, which would leave it listed in the context but not on its page.
    if (page) page->segments.reserve(page->segments.size() + 1);
    segments_.push_back(std::move(segment));
    Jbig2Segment* stored = segments_.back().get();
    by_number_.emplace(stored->number, stored);
    if (page) page->segments.push_back(stored);
    return stored;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Bit value 2 of mode_ is set only while a new context exists.
void DJbig2Codec::InitEncoder(std::uint32_t options) {
  delete context_;
  context_ = Jbig2New<Jbig2Context>(options);
  mode_ = context_ ? (mode_ | 2) : (mode_ & ~2u);
}

std::int32_t DJbig2Codec::AddPage(const DJBig2Image* image) {
  if (!image) return -1;
  return AddPage(image->data, image->width, image->height, static_cast<std::int32_t>(image->stride));
}

std::int32_t DJbig2Codec::AddPage(const unsigned char* data, std::uint32_t width, std::uint32_t height,
                                  std::int32_t stride) {
  if (!Encoding() || !data) return -1;
  std::unique_ptr<DJBig2Image> copy(DJBig2Image::New(width, height));
  if (!copy) return -1;
  const std::uint32_t packed = copy->PackedRowBytes();
  // A stride of 0 or less means the source rows lie at the copy's own padded stride; only the
  // packed bytes of each row are copied.
  const std::uint64_t step = stride > 0 ? static_cast<std::uint64_t>(stride) : copy->stride;
  for (std::uint32_t y = 0; y < height; ++y) std::memcpy(copy->Row(y), data + y * step, packed);
  // Pages are numbered 1, 2, 3 in the order they are added, and the bitmap is copied first so a
  // failed copy leaves no page behind.
  Jbig2Page* page = context_->CreatePage(static_cast<std::uint32_t>(context_->Pages().size() + 1));
  if (!page) return -1;
  page->width = width;
  page->height = height;
  page->x_resolution = page->y_resolution = 0;
  page->has_information = true;
  page->bitmap = std::move(copy);
  return 0;
}

std::int32_t DJbig2Codec::Encode(QKIO* output, std::uint32_t flags) {
  if (!Encoding() || !output) return -1;
  Jbig2Context& context = *context_;
  const auto& pages = context.Pages();
  // A second Encode writes the segments made by the first again.
  if (context.Segments().empty()) {
    for (const auto& page : pages)
      if (int r = RegisterPageSegments(context, *page, context.options); r < 0) return r;
  }
  int result = 0;
  for (const auto& page : pages) {
    for (Jbig2Segment* segment : page->segments) {
      // Each segment encodes the segments it refers to, then itself; the first failure stops
      // Encode before anything is written.
      if ((result = segment->EncodeReferred(page.get())) < 0) return result;
      if ((result = segment->Encode(&context)) < 0) return result;
    }
  }
  const bool header = (flags & kFileHeader) != 0;
  // Without a file header the segments can only be sequential; random access is chosen by a header
  // without kSequential.
  const bool sequential = !header || (flags & kSequential) != 0;
  // A random-access file always ends its headers with an end-of-file
  // segment: without one a reader cannot tell where the data start.
  const auto& segments = context.Segments();
  // The test on the last segment keeps a repeated Encode from adding a second end-of-file segment;
  // it joins no page, so the encode loop never reaches it.
  if (((flags & kEndOfFile) || !sequential) && (segments.empty() || segments.back()->type != kJbig2EndOfFile) &&
      !RegisterNew<Jbig2Segment>(context, kJbig2EndOfFile, 0))
    return -1;
  if (header) {
    std::uint8_t file_header[13];
    std::memcpy(file_header, kFileId, sizeof kFileId);
    // Byte 8 is 1 for sequential and 0 for random-access organisation.
    file_header[8] = sequential ? 1 : 0;
    const auto count = static_cast<std::uint32_t>(pages.size());
    // The page count follows big-endian: three pages give 00 00 00 03.
    for (int i = 0; i < 4; ++i) file_header[9 + i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
    const std::int64_t r = output->Write(file_header, sizeof file_header);
    if (r < 0) return QKIOResultCode(r);
  }
  // Sequential files put each segment's data right after its header; random-access files write
  // every header here and every data part in the second loop.
  for (const auto& segment : segments) {
    if (QKRESULT r = WriteHeader(output, *segment)) return r;
    if (sequential)
      if (QKRESULT r = WriteBuffer(output, segment->data)) return r;
  }
  if (!sequential)
    for (const auto& segment : segments)
      if (QKRESULT r = WriteBuffer(output, segment->data)) return r;
  return result;
}
