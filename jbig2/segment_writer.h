// Writing side of segments: the segment header (T.88 7.2) and the region
// fields every written region starts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jbig2/byte_buffer.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

class Jbig2Segment;

// Appends a header; returns the offset in out of its data-length field so
// that a length known only later can be patched in. The page association
// takes 4 bytes from 256 on; referred-to numbers take 1, 2 or 4 bytes as
// the segment's own number is at most 256, at most 65536, or more; more
// than 4 referred-to segments use the long count form.
std::size_t AppendSegmentHeader(Jbig2ByteBuffer& out, std::uint32_t number, std::uint8_t type,
                                const std::vector<std::uint32_t>& referred, std::uint32_t page_association,
                                std::uint32_t data_length);
// The header of a segment whose data are produced: its length is theirs.
std::size_t AppendSegmentHeader(Jbig2ByteBuffer& out, const Jbig2Segment& segment);
void PatchBE32(Jbig2ByteBuffer& out, std::size_t at, std::uint32_t value);

// Region segment information: width, height, x, y, flags (0: OR).
void AppendRegionInfo(Jbig2ByteBuffer& out, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                      std::uint32_t y, std::uint8_t flags = 0);
// An immediate lossless generic region's data: region information, flags
// 0 (arithmetic, template 0, no TPGDON), the nominal AT pixels and the
// coded bitmap. 0, or -1 when memory runs out.
int WriteGenericRegionData(Jbig2ByteBuffer& out, const DJBig2Image& bitmap, std::uint32_t x, std::uint32_t y);
// The generic region flags byte and AT bytes that WriteGenericRegionData
// writes after the region information.
void AppendGenericRegionParams(Jbig2ByteBuffer& out);
// Template 0's AT pixels at their nominal places, as 8 signed bytes.
void AppendNominalAtBytes(Jbig2ByteBuffer& out);

// The smallest box holding every pixel other than background (0 or 1);
// the whole bitmap when there is none.
struct Jbig2Box {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t Width() const { return right - left; }
  std::uint32_t Height() const { return bottom - top; }
};
Jbig2Box FindBoundingBox(const DJBig2Image& bitmap, int background);
// A new bitmap holding the box's pixels; null when out of memory.
DJBig2Image* CropBitmap(const DJBig2Image& bitmap, const Jbig2Box& box);
