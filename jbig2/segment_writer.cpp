/*
 * Writes segment headers and region data in the layout ParseHeader and the region decoders read
 * back. It also finds and crops the box of a bitmap's non-background pixels. AppendSegmentHeader
 * returns the offset of the data length field, so a caller that writes the data afterwards can
 * PatchBE32 the real length there. Generic region data is the region information, a zero flags
 * byte and the nominal AT bytes, then the bitmap coded arithmetically with those same nominal
 * parameters.
 */
#include "jbig2/segment_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "jbig2/generic_region.h"
#include "jbig2/segment.h"

std::size_t AppendSegmentHeader(Jbig2ByteBuffer& out, std::uint32_t number, std::uint8_t type,
                                const std::vector<std::uint32_t>& referred, std::uint32_t page_association,
                                std::uint32_t data_length) {
  // Page numbers from 256 up need the 4-byte association field, signalled by flag 0x40, the bit
  // ParseHeader tests.
  const bool long_page = page_association >= 256;
  out.AppendBE32(number);
  out.AppendByte(static_cast<std::uint8_t>((type & 0x3F) | (long_page ? 0x40 : 0)));
  const auto count = static_cast<std::uint32_t>(referred.size());
  // Up to 4 references fit in the top 3 bits of one byte. More take the long form, which puts the
  // count in the low 29 bits under 111 and follows it with count + 1 retention bits rounded up to
  // bytes: 9 references give 4 + 2 bytes.
  if (count <= 4) {
    out.AppendByte(static_cast<std::uint8_t>(count << 5));
  } else {
    out.AppendBE32(0xE0000000u | count);
    for (std::uint32_t i = 0; i < (count + 8) / 8; ++i) out.AppendByte(0);  // retention bits, all clear
  }
  // The field size comes from this segment's own number, on the same thresholds ParseHeader uses;
  // narrower fields keep only the low bytes of r.
  for (std::uint32_t r : referred) {
    if (number <= 256)
      out.AppendByte(static_cast<std::uint8_t>(r));
    else if (number <= 65536)
      out.AppendBE16(static_cast<std::uint16_t>(r));
    else
      out.AppendBE32(r);
  }
  if (long_page)
    out.AppendBE32(page_association);
  else
    out.AppendByte(static_cast<std::uint8_t>(page_association));
  const std::size_t length_at = out.Size();
  out.AppendBE32(data_length);
  return length_at;
}

std::size_t AppendSegmentHeader(Jbig2ByteBuffer& out, const Jbig2Segment& segment) {
  // The length is the data held now; a caller that produces the data later patches it through the
  // returned offset.
  return AppendSegmentHeader(out, segment.number, segment.type, segment.referred, segment.page_association,
                             static_cast<std::uint32_t>(segment.data.Size()));
}

void PatchBE32(Jbig2ByteBuffer& out, std::size_t at, std::uint32_t value) {
  // An offset without four bytes after it changes nothing.
  if (at + 4 > out.Size()) return;
  std::uint8_t* p = out.Data() + at;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void AppendRegionInfo(Jbig2ByteBuffer& out, std::uint32_t width, std::uint32_t height, std::uint32_t x,
                      std::uint32_t y, std::uint8_t flags) {
  out.AppendBE32(width);
  out.AppendBE32(height);
  out.AppendBE32(x);
  out.AppendBE32(y);
  out.AppendByte(flags);
}

void AppendNominalAtBytes(Jbig2ByteBuffer& out) {
  Jbig2GenericParams params;
  SetNominalAt(params);
  for (auto v : params.at) out.AppendByte(static_cast<std::uint8_t>(v));
}

void AppendGenericRegionParams(Jbig2ByteBuffer& out) {
  out.AppendByte(0);
  AppendNominalAtBytes(out);
}

int WriteGenericRegionData(Jbig2ByteBuffer& out, const DJBig2Image& bitmap, std::uint32_t x, std::uint32_t y) {
  AppendRegionInfo(out, bitmap.width, bitmap.height, x, y);
  AppendGenericRegionParams(out);
  Jbig2GenericParams params;
  SetNominalAt(params);
  return EncodeGenericArith(params, bitmap, out);
}

Jbig2Box FindBoundingBox(const DJBig2Image& bitmap, int background) {
  const std::uint32_t packed = bitmap.PackedRowBytes();
  // Keeps only real pixels of the last byte: width 10 gives (8 - 2) % 8 = 6 and 0xFF << 6 = 0xC0,
  // while width 16 gives 0xFF.
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - bitmap.width % 8) % 8));
  const std::uint8_t flip = background ? 0xFF : 0x00;
  // The byte i of row y with 1 for every pixel that is not background.
  auto marks = [&](const std::uint8_t* row, std::uint32_t i) {
    const auto b = static_cast<std::uint8_t>(row[i] ^ flip);
    return i + 1 == packed ? static_cast<std::uint8_t>(b & last_mask) : b;
  };
  Jbig2Box box;
  bool found = false;
  std::uint32_t left = bitmap.width, right = 0, top = 0, bottom = 0;
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* row = bitmap.Row(y);
    std::uint32_t first = packed;
    for (std::uint32_t i = 0; i < packed; ++i)
      if (marks(row, i)) {
        first = i;
        break;
      }
    if (first == packed) continue;
    std::uint32_t last = packed - 1;
    while (!marks(row, last)) --last;
    const std::uint8_t fb = marks(row, first), lb = marks(row, last);
    // Left is inclusive and right exclusive: first byte 1 holding 0x20 gives left 8 + 2 = 10, and
    // last byte 2 holding 0x80 gives right 16 + 8 - 7 = 17.
    left = std::min(left, first * 8 + static_cast<std::uint32_t>(std::countl_zero(fb)));
    right = std::max(right, last * 8 + 8 - static_cast<std::uint32_t>(std::countr_zero(lb)));
    if (!found) top = y;
    bottom = y + 1;
    found = true;
  }
  // A bitmap with no mark gives the whole bitmap, not an empty box.
  if (!found) return {0, 0, bitmap.width, bitmap.height};
  box.left = left;
  box.right = right;
  box.top = top;
  box.bottom = bottom;
  return box;
}

DJBig2Image* CropBitmap(const DJBig2Image& bitmap, const Jbig2Box& box) {
  DJBig2Image* crop = DJBig2Image::New(box.Width(), box.Height());
  if (!crop) return nullptr;
  crop->Clear(0);
  // REPLACE copies the box's width × height pixels, starting at (left, top) of the source, to (0,
  // 0) of the cleared crop.
  ComposeBitmap(crop, &bitmap, 0, 0, box.Width(), box.Height(), box.left, box.top, kJbig2ComposeReplace);
  return crop;
}
