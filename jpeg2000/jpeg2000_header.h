// Our own reader of JPEG 2000 headers, over the JPEG2000 input hooks: the JP2
// box walker, the image header boxes and the code stream's SIZ segment. It
// answers GetPageInfo without the codec and checks the sizes a decoder would
// allocate against the data before OpenJPEG sees them.
#pragma once

#include <cstdint>

#include "pdfcodecs/jpeg2000/jpeg2000.h"

namespace pdfcodecs::jpeg2000 {

// Reads the hooked input at positions relative to the start of the data.
class HookReader {
 public:
  explicit HookReader(JPEG2000& codec) : codec_(codec) {}
  bool SeekTo(std::uint64_t position);
  bool Read(std::uint8_t* buffer, std::uint32_t count);
  bool U8(std::uint8_t& value);
  bool U16(std::uint16_t& value);
  bool U32(std::uint32_t& value);
  bool Skip(std::uint32_t count) { return SeekTo(position_ + count); }
  std::uint64_t Position() const { return position_; }

 private:
  JPEG2000& codec_;
  std::uint64_t position_ = 0;
};

struct BoxHeader {
  std::uint64_t start = 0;        // position of the box
  std::uint64_t length = 0;       // whole box; 0 = it runs to the end of its container
  std::uint32_t type = 0;
  std::uint32_t header_size = 8;  // 16 with an extended length
  std::uint64_t ContentStart() const { return start + header_size; }
};

// Reads the box header at position. False when it cannot be read or its
// length is shorter than its own header.
bool ReadBoxHeader(HookReader& reader, std::uint64_t position, BoxHeader& box);

// Walks the boxes from position to end (end 0 = no known end) for the first
// of type. False when a box of length 0, the end or an unreadable header
// comes first.
bool FindBox(HookReader& reader, std::uint64_t position, std::uint64_t end, std::uint32_t type, BoxHeader& found);

// The image header boxes inside "jp2h".
struct Jp2Header {
  bool have_ihdr = false;
  std::uint32_t height = 0, width = 0;
  std::uint16_t components = 0;
  std::uint8_t depth = 0;          // BPC: precision - 1, sign in the top bit
  std::uint32_t color_space = 0;   // enumerated space, 0 for ICC or none
  std::uint32_t mapped_channels = 0;  // channels a "cmap" box creates, 0 without one
};
// Reads ihdr, the first colr and cmap. False when ihdr is missing or the
// first colr has a method other than enumerated or ICC.
bool ReadJp2Header(HookReader& reader, const BoxHeader& jp2h, Jp2Header& header);

// The SIZ segment (A.5.1), with the per-component values checked.
struct SizSegment {
  std::uint32_t xsiz = 0, ysiz = 0, xosiz = 0, yosiz = 0;
  std::uint32_t xtsiz = 0, ytsiz = 0, xtosiz = 0, ytosiz = 0;
  std::uint16_t components = 0;
  std::uint8_t first_depth = 0;  // Ssiz AND 0x7F of component 0
  std::uint32_t Width() const { return xsiz - xosiz; }
  std::uint32_t Height() const { return ysiz - yosiz; }
  std::uint64_t Tiles() const;
};
// Reads SOC and SIZ at position. False for a missing marker, a short or
// inconsistent segment, an empty image area or a zero sub-sampling factor.
bool ReadSiz(HookReader& reader, std::uint64_t position, SizSegment& siz);

// What a decoder would need, read and checked before anything is decoded.
struct CodestreamPlan {
  JPEG2000_Fmt format = JPEG2000_FMT_UNKNOWN;
  SizSegment siz;
  bool jp2 = false;
  Jp2Header jp2_header;  // when jp2
};
// Locates and reads the headers of the data (data_length bytes from the
// start). Returns 0, 0x82050002 for unreadable, inconsistent or oversized
// headers, 0x82050003 for more components than can be written.
QKRESULT PlanDecode(JPEG2000& codec, std::uint64_t data_length, CodestreamPlan& plan);

}  // namespace pdfcodecs::jpeg2000
