#include "jpeg2000/jpeg2000_header.h"

#include <algorithm>
#include <limits>

#include "jpeg2000/jpeg2000_markers.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs::jpeg2000 {
namespace {

// A decoded image lives in OpenJPEG as 32-bit samples. The callers of this
// library run in a 32-bit address space, so 2^28 samples (1 GiB) is more
// than any of them could hold.
constexpr std::uint64_t kMaxSamples = std::uint64_t{1} << 28;
// Below this many samples (a 4096 x 4096 grey image, or a letter page at
// 300 dpi in grey) any header is believed; above it the data must carry at
// least one byte per 4096 samples, far below the densest compression real
// encoders reach on real images. Without this a 100-byte file could make
// OpenJPEG allocate and transform gigabytes.
constexpr std::uint64_t kSamplesAlwaysAllowed = std::uint64_t{1} << 24;
constexpr std::uint64_t kMaxSamplesPerByte = 4096;
// Images with more components are never written (a pixel is 1 or 3 bytes).
constexpr std::uint32_t kMaxDecodedComponents = 64;

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Moves a walk past a box; false when the length would wrap around, so
// that a walk only ever goes forward.
bool Advance(std::uint64_t& position, std::uint64_t length) {
  if (length > std::numeric_limits<std::uint64_t>::max() - position) return false;
  position += length;
  return true;
}

// Where a box ends inside data of the given length (0 = unknown).
std::uint64_t BoxEnd(const BoxHeader& box, std::uint64_t data_length) {
  std::uint64_t end = box.start;
  if (box.length == 0 || !Advance(end, box.length)) return data_length;
  return data_length ? std::min(end, data_length) : end;
}

}  // namespace

bool HookReader::SeekTo(std::uint64_t position) {
  // The hooks take 32-bit offsets.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
  if (codec_.Input_Seek(static_cast<std::int32_t>(position), 0) != 0) return false;
  position_ = position;
  return true;
}

bool HookReader::Read(std::uint8_t* buffer, std::uint32_t count) {
  if (count == 0) return true;
  if (count > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return false;
  const int got = codec_.Input_Read(reinterpret_cast<char*>(buffer), static_cast<int>(count));
  if (got > 0) position_ += static_cast<std::uint32_t>(got);
  return got == static_cast<int>(count);
}

bool HookReader::U8(std::uint8_t& value) { return Read(&value, 1); }

bool HookReader::U16(std::uint16_t& value) {
  std::uint8_t b[2];
  if (!Read(b, 2)) return false;
  value = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  return true;
}

bool HookReader::U32(std::uint32_t& value) {
  std::uint8_t b[4];
  if (!Read(b, 4)) return false;
  value = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
          static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  return true;
}

bool ReadBoxHeader(HookReader& reader, std::uint64_t position, BoxHeader& box) {
  std::uint32_t length;
  box.start = position;
  if (!reader.SeekTo(position) || !reader.U32(length) || !reader.U32(box.type)) return false;
  box.header_size = 8;
  box.length = length;
  if (length == 1) {  // extended length (I.4)
    std::uint32_t high, low;
    if (!reader.U32(high) || !reader.U32(low)) return false;
    box.header_size = 16;
    box.length = std::uint64_t{high} << 32 | low;
  }
  return box.length == 0 || box.length >= box.header_size;
}

bool FindBox(HookReader& reader, std::uint64_t position, std::uint64_t end, std::uint32_t type, BoxHeader& found) {
  while (end == 0 || position < end) {
    BoxHeader box;
    if (!ReadBoxHeader(reader, position, box)) return false;
    if (box.type == type) {
      found = box;
      return true;
    }
    if (box.length == 0) return false;  // the last box, and not the one
    if (!Advance(position, box.length)) return false;
  }
  return false;
}

bool ReadJp2Header(HookReader& reader, const BoxHeader& jp2h, Jp2Header& header) {
  const std::uint64_t end = BoxEnd(jp2h, 0);
  bool have_colr = false;
  std::uint64_t position = jp2h.ContentStart();
  while (end == 0 || position < end) {
    BoxHeader box;
    if (!ReadBoxHeader(reader, position, box)) break;
    if (box.type == kBoxImageHeader && !header.have_ihdr) {
      if (!reader.U32(header.height) || !reader.U32(header.width) || !reader.U16(header.components) ||
          !reader.U8(header.depth))
        return false;
      header.have_ihdr = true;
    } else if (box.type == kBoxColour && !have_colr) {
      std::uint8_t method;
      if (!reader.U8(method)) return false;
      if (method == kColourEnumerated) {
        if (!reader.Skip(2) || !reader.U32(header.color_space)) return false;
      } else if (method != kColourRestrictedIcc) {
        return false;
      }
      have_colr = true;
    } else if (box.type == kBoxComponentMapping && box.length >= box.header_size) {
      header.mapped_channels = static_cast<std::uint32_t>(
          std::min<std::uint64_t>((box.length - box.header_size) / 4, std::numeric_limits<std::uint32_t>::max()));
    }
    if (box.length == 0 || !Advance(position, box.length)) break;
  }
  return header.have_ihdr;
}

std::uint64_t SizSegment::Tiles() const {
  return CeilDiv(xsiz - xtosiz, xtsiz) * CeilDiv(ysiz - ytosiz, ytsiz);
}

bool ReadSiz(HookReader& reader, std::uint64_t position, SizSegment& siz) {
  std::uint16_t soc, marker, lsiz, capabilities;
  if (!reader.SeekTo(position) || !reader.U16(soc) || soc != kMarkerSoc || !reader.U16(marker) ||
      marker != kMarkerSiz)
    return false;
  if (!reader.U16(lsiz) || !reader.U16(capabilities) || !reader.U32(siz.xsiz) || !reader.U32(siz.ysiz) ||
      !reader.U32(siz.xosiz) || !reader.U32(siz.yosiz) || !reader.U32(siz.xtsiz) || !reader.U32(siz.ytsiz) ||
      !reader.U32(siz.xtosiz) || !reader.U32(siz.ytosiz) || !reader.U16(siz.components))
    return false;
  if (siz.xsiz <= siz.xosiz || siz.ysiz <= siz.yosiz) return false;  // empty or inverted area
  if (siz.components == 0 || siz.components > kMaxComponents ||
      lsiz != kSizFixedLength + 3u * siz.components)
    return false;
  for (std::uint32_t c = 0; c < siz.components; ++c) {
    std::uint8_t part[3];  // Ssiz, XRsiz, YRsiz
    if (!reader.Read(part, 3) || part[1] == 0 || part[2] == 0) return false;
    if (c == 0) siz.first_depth = part[0] & kSsizDepthMask;
  }
  return true;
}

QKRESULT PlanDecode(JPEG2000& codec, std::uint64_t data_length, CodestreamPlan& plan) {
  HookReader reader(codec);
  BoxHeader first;
  std::uint64_t codestream = 0;
  std::uint64_t codestream_length = data_length;
  if (ReadBoxHeader(reader, 0, first) && first.type == kBoxSignature) {
    plan.format = JPEG2000_FMT_JP2;
    plan.jp2 = true;
    BoxHeader jp2h, jp2c;
    const std::uint64_t after_signature = first.length ? first.length : kSignatureBoxLength;
    if (!FindBox(reader, after_signature, data_length, kBoxHeader, jp2h) ||
        !ReadJp2Header(reader, jp2h, plan.jp2_header) ||
        !FindBox(reader, after_signature, data_length, kBoxCodestream, jp2c))
      return rc::kWrapperFailure;
    codestream = jp2c.ContentStart();
    if (codestream > data_length) return rc::kWrapperFailure;
    codestream_length = BoxEnd(jp2c, data_length) - codestream;
  } else {
    plan.format = JPEG2000_FMT_CODESTREAM;
  }
  SizSegment& siz = plan.siz;
  if (!ReadSiz(reader, codestream, siz)) return rc::kWrapperFailure;

  // Tiles: the grid must cover the image area (B.3), and every tile needs a
  // tile-part of its own in the data.
  if (siz.xtsiz == 0 || siz.ytsiz == 0 || siz.xtosiz > siz.xosiz || siz.ytosiz > siz.yosiz ||
      std::uint64_t{siz.xtosiz} + siz.xtsiz <= siz.xosiz || std::uint64_t{siz.ytosiz} + siz.ytsiz <= siz.yosiz)
    return rc::kWrapperFailure;
  if (siz.Tiles() > codestream_length / kMinTilePartBytes) return rc::kWrapperFailure;

  // A palette turns components into as many channels as its mapping names.
  const std::uint32_t components =
      std::max<std::uint32_t>(siz.components, plan.jp2 ? plan.jp2_header.mapped_channels : 0);
  if (components > kMaxDecodedComponents) return rc::kUnsupportedFormat;
  if (plan.jp2 && (plan.jp2_header.width != siz.Width() || plan.jp2_header.height != siz.Height()))
    return rc::kWrapperFailure;  // the two headers must describe the same image

  const std::uint64_t area = std::uint64_t{siz.Width()} * siz.Height();
  const std::uint64_t allowed =
      std::min(kMaxSamples, std::max(kSamplesAlwaysAllowed, codestream_length * kMaxSamplesPerByte));
  if (area > allowed || area * components > allowed) return rc::kWrapperFailure;
  return 0;
}

}  // namespace pdfcodecs::jpeg2000

using namespace pdfcodecs::jpeg2000;

QKRESULT JPEG2000::GetPageInfo(std::uint16_t* components, std::uint32_t* height, std::uint32_t* width,
                               std::uint8_t* depth, std::uint32_t* color_space, int* raw_stream) {
  HookReader reader(*this);
  std::uint16_t n = 0;
  std::uint32_t h = 0, w = 0, space = 0;
  std::uint8_t stored_depth = 0;
  int raw = 0;
  BoxHeader first;
  const bool boxed = ReadBoxHeader(reader, 0, first) && first.type == kBoxSignature;
  if (!boxed) {
    SizSegment siz;
    if (!ReadSiz(reader, 0, siz)) return pdfcodecs::rc::kWrapperFailure;
    w = siz.Width();
    h = siz.Height();
    if (siz.components == 1) {
      n = 1;
      space = kSpaceGrey;
      stored_depth = siz.first_depth;
    } else {
      n = 3;  // reported as colour, whatever the count
      space = kSpaceSrgb;
      stored_depth = 7;
    }
    raw = 1;
  } else {
    BoxHeader jp2h;
    Jp2Header header;
    const std::uint64_t after_signature = first.length ? first.length : kSignatureBoxLength;
    if (!FindBox(reader, after_signature, 0, kBoxHeader, jp2h) || !ReadJp2Header(reader, jp2h, header) ||
        header.width == 0 || header.height == 0 || header.components == 0)
      return pdfcodecs::rc::kWrapperFailure;
    w = header.width;
    h = header.height;
    n = header.components;
    stored_depth = header.depth & kSsizDepthMask;
    space = header.color_space;
    if (space == kSpaceSrgb) {
      n = 3;
      stored_depth = 7;
    }
  }
  if (components) *components = n;
  if (height) *height = h;
  if (width) *width = w;
  if (depth) *depth = stored_depth;
  if (color_space) *color_space = space;
  if (raw_stream) *raw_stream = raw;
  return pdfcodecs::rc::kDone;
}
