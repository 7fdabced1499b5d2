// DJBig2Image: the one bitmap type of the JBIG2 codec. Rows of `stride`
// bytes (the packed row length rounded up to 4), leftmost pixel in the top
// bit, 1 = black. Bits right of the width and the row padding mean nothing.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"

// The largest bitmap (page or region) the decoder makes: 2^30 pixels, a
// 128 MiB bitmap. That holds an A0 page at 600 dpi or an A3 page at
// 1200 dpi, and is half the 2^31-bit bound other decoders use; anything
// larger in a PDF stream is far more likely hostile than real. Fuzzing
// builds use 2^24: a few bytes can ask for a region of the full size, and
// decoding 2^30 pixels under the sanitizers takes most of a minute.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
inline constexpr std::uint64_t kJbig2MaxPixels = std::uint64_t{1} << 24;
#else
inline constexpr std::uint64_t kJbig2MaxPixels = std::uint64_t{1} << 30;
#endif

class PDFCODECS_API DJBig2Image : public MKAllocated {
 public:
  DJBig2Image() = default;
  ~DJBig2Image();
  // A deep copy; an empty image (no data) when memory runs out.
  DJBig2Image(const DJBig2Image& other);
  DJBig2Image& operator=(const DJBig2Image& other);

  // Allocates width x height (contents not initialised); false when either
  // is 0, the size is above kJbig2MaxPixels or memory runs out. The image is
  // then empty.
  bool Create(std::uint32_t width, std::uint32_t height);
  // A new image of that size, or null (same conditions as Create).
  static DJBig2Image* New(std::uint32_t width, std::uint32_t height);
  void Release();

  static std::uint32_t StrideFor(std::uint32_t width) { return ((width + 7) / 8 + 3) & ~3u; }
  std::uint32_t PackedRowBytes() const { return (width + 7) / 8; }
  std::uint8_t* Row(std::uint32_t y) { return data + static_cast<std::uint64_t>(y) * stride; }
  const std::uint8_t* Row(std::uint32_t y) const { return data + static_cast<std::uint64_t>(y) * stride; }
  std::uint64_t ByteSize() const { return static_cast<std::uint64_t>(stride) * height; }

  int GetPixel(std::int64_t x, std::int64_t y) const {  // 0 outside the image
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return (Row(static_cast<std::uint32_t>(y))[x >> 3] >> (7 - (x & 7))) & 1;
  }

  void Clear(int value);               // every byte 0x00 (value 0) or 0xFF
  void Invert();                       // complements every byte, padding included
  bool Xor(const DJBig2Image& other);  // same size only
  DJBig2Image* Copy() const;           // null when out of memory
  bool RowsEqual(std::uint32_t y, const DJBig2Image& other, std::uint32_t other_y) const;

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
  std::uint8_t* data = nullptr;
};

// Combination operators of regions onto pages.
enum Jbig2ComposeOp : std::int32_t {
  kJbig2ComposeOr = 0,
  kJbig2ComposeAnd = 1,
  kJbig2ComposeXor = 2,
  kJbig2ComposeXnor = 3,
  kJbig2ComposeReplace = 4,
};

// Combines width x height pixels of src from (src_x, src_y) into dst at
// (x, y), clipped to both bitmaps; any other operator changes nothing.
PDFCODECS_API void ComposeBitmap(DJBig2Image* dst, const DJBig2Image* src, std::int32_t x, std::int32_t y,
                                 std::uint32_t width, std::uint32_t height, std::uint32_t src_x, std::uint32_t src_y,
                                 std::int32_t op);
