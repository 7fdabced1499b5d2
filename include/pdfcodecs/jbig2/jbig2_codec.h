// DJbig2Codec: the piecewise JBIG2 (T.88) decoder. Start it with
// InitDecoder, hand it the bytes in pieces of any size with PumpData, then
// PreDecode, and ask for pages: GetPagesCount, GetPageInfo, DecodePage,
// GetPageData, FreePageData. It reads sequential and random-access files
// and, with option bit 0 (or after a file header pumped first), the
// headerless streams embedded in PDF. Page indexes are page numbers - 1.
// Page bitmaps are rows of ((width + 7) / 8 rounded up to 4) bytes, top
// bit first, 1 = black, owned by the codec until FreePageData.
//
// The encode side: InitEncoder, AddPage for each page, then Encode writes
// every page (page information, then a generic region or a symbol
// dictionary with a text region) to a stream.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/qkio.h"

class DJBig2Image;
class Jbig2Context;

class PDFCODECS_API DJbig2Codec : public MKAllocated {
 public:
  // Callback types InitDecoder stores; the codec never calls them.
  using FirstCallback = std::int32_t (*)(std::int32_t&, void*, const unsigned char*, std::int32_t);
  using SecondCallback = std::int32_t (*)(std::int32_t&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t, std::int32_t, const unsigned char*, std::uint32_t,
                                          std::int32_t);

  // Option bits of InitDecoder.
  static constexpr std::uint32_t kEmbedded = 1;  // no file header: segments from the first byte

  DJbig2Codec() = default;
  ~DJbig2Codec();
  DJbig2Codec(const DJbig2Codec&) = delete;
  // Member-wise: afterwards both objects would own the same context, so
  // assignment gives up its own context and takes none.
  DJbig2Codec& operator=(const DJbig2Codec& other);

  // globals: a codec already fed the stream's global segments (it must
  // outlive this one), or null.
  void InitDecoder(std::uint32_t options, DJbig2Codec* globals, FirstCallback first, SecondCallback second,
                   std::int32_t callback_argument);
  // 0 taken (more may follow); 1 a random-access file is complete; -1 not a
  // JBIG2 file, out of memory, or not in decode mode.
  std::int32_t PumpData(const unsigned char* data, std::uint32_t count);
  // Groups the segments into pages; 0, or -1 when a page has no usable
  // page information. Meant to be called once.
  std::int32_t PreDecode();
  // 0xFFFFFFFF when not in decode mode.
  std::uint32_t GetPagesCount();
  // 0; 0x82050004 when there is no page number index + 1; -1 when not in
  // decode mode.
  std::int32_t GetPageInfo(std::uint32_t index, std::uint32_t& width, std::uint32_t& height,
                           std::uint32_t& x_resolution, std::uint32_t& y_resolution);
  // The result of the page's last segment (0 also when there is no such
  // page); -1 when not in decode mode or the bitmap cannot be made. Regions
  // that decoded are on the page even when the result is -1.
  std::int32_t DecodePage(std::uint32_t index);
  unsigned char* GetPageData(std::uint32_t index);
  void FreePageData(std::uint32_t index);

  // The file flags byte of the stream (bit 0 sequential); for tools.
  std::uint8_t GetFileFlags() const;

  // Encoder option bits: page mode in bits 4-7 (one of the kPageMode...
  // values shifted by 4), and an end-of-page segment after every page.
  static constexpr std::uint32_t kPageModeGeneric = 0;      // the whole page
  static constexpr std::uint32_t kPageModeBoundingBox = 1;  // the box of the black pixels
  static constexpr std::uint32_t kPageModeSymbols = 2;      // symbol dictionary + text region
  static constexpr std::uint32_t kEndOfPageSegments = 0x100;
  // Encode flags.
  static constexpr std::uint32_t kSequential = 0x1000;
  static constexpr std::uint32_t kFileHeader = 0x2000;  // without it: sequential, no header (PDF)
  static constexpr std::uint32_t kEndOfFile = 0x4000;  // always in a random-access file

  void InitEncoder(std::uint32_t options);
  // Copies the page (1 = black); 0, or -1 when not in encode mode, the
  // image is null or empty, or memory runs out.
  std::int32_t AddPage(const DJBig2Image* image);
  // Copies (width + 7) / 8 bytes of each row, rows stride bytes apart
  // (0: ((width + 7) / 8 rounded up to 4)).
  std::int32_t AddPage(const unsigned char* data, std::uint32_t width, std::uint32_t height, std::int32_t stride);
  // Writes every page added so far; 0, the first negative result of a
  // segment or a write, or -1 when not in encode mode or the page mode is
  // not supported.
  std::int32_t Encode(QKIO* output, std::uint32_t flags);

  // The segment headers read so far, in stream order; for tools.
  struct SegmentInfo {
    std::uint32_t number;
    std::uint8_t type;
    std::uint32_t page;  // 0: no page (global)
    std::uint32_t data_length;  // 0xFFFFFFFF: unknown
    const std::uint32_t* referred;  // valid while the codec lives
    std::uint32_t referred_count;
  };
  std::uint32_t GetSegmentCount() const;
  // False past the last segment or when not in decode mode.
  bool GetSegmentInfo(std::uint32_t index, SegmentInfo& info) const;

 private:
  bool Decoding() const { return (mode_ & 1) != 0 && context_ != nullptr; }
  bool Encoding() const { return (mode_ & 2) != 0 && context_ != nullptr; }

  std::uint32_t mode_ = 0;
  Jbig2Context* context_ = nullptr;
};
