// Helpers of the JBIG2 tests: bitmaps as PBM rows, segment streams built
// byte by byte, and whole-stream decoding in pieces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "jbig2/arith_coder.h"
#include "jbig2/refinement.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

namespace jbig2test {

using Bytes = std::vector<std::uint8_t>;

// A bitmap as packed rows of (width + 7) / 8 bytes, 1 = black, bits right
// of the width 0.
struct Bitmap {
  std::uint32_t width = 0, height = 0;
  Bytes rows;
  bool operator==(const Bitmap&) const = default;
};

Bitmap ReadPbm(const std::filesystem::path& path);
Bitmap FromImage(const DJBig2Image& image);
Bitmap FromPage(const std::uint8_t* data, std::uint32_t width, std::uint32_t height);
Bitmap RandomBitmap(std::uint32_t width, std::uint32_t height, std::uint32_t seed, int density_percent = 30);
void ToImage(const Bitmap& bitmap, DJBig2Image& image);

void AppendBE32(Bytes& out, std::uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// One segment: header (short or long referred-to form as the count asks,
// 1 or 4-byte page association) followed by its data.
struct Segment {
  std::uint32_t number;
  std::uint8_t type;
  std::vector<std::uint32_t> referred{};
  std::uint32_t page = 1;
  Bytes data{};
  bool long_page_field = false;
  bool unknown_length = false;
};
Bytes SegmentHeader(const Segment& segment);
Bytes SegmentBytes(const Segment& segment);
Bytes PageInfoData(std::uint32_t width, std::uint32_t height, std::uint8_t flags = 0, std::uint16_t striping = 0);
// Region info + generic flags + AT bytes + the coded bitmap (arithmetic,
// template 0 unless told).
Bytes GenericRegionData(const Bitmap& bitmap, std::uint32_t x, std::uint32_t y, std::uint8_t op,
                        std::uint8_t gb_template = 0, bool tpgdon = false);

// A plain pixel-by-pixel refinement encoder, written straight from the
// context pictures of T.88 6.3.5 as an independent check of the decoder's
// byte-wise windows: codes target against params.reference on an encoder
// the caller started (and flushes).
void EncodeRefinementPlain(const Jbig2RefinementParams& params, const DJBig2Image& target, Jbig2ArithCoder& coder,
                           std::uint8_t* contexts);
// The same alone: fresh contexts, a flushed code stream.
Bytes EncodeRefinementPlain(const Jbig2RefinementParams& params, const DJBig2Image& target);

// The 13-byte header of a sequential file with page count 0.
Bytes SequentialFileHeader();

struct PageResult {
  int pump = 0;  // last PumpData answer
  int predecode = 0;
  int decode = 0;
  std::uint32_t pages = 0;
  Bitmap page;  // page 1 (empty when it has none)
};
// Decodes page `index` of a stream pumped in pieces of `piece` bytes.
PageResult DecodeStream(const Bytes& stream, std::size_t piece, std::uint32_t options = 0, std::uint32_t index = 0);

}  // namespace jbig2test
