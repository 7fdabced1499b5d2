// Jbig2Segment: the base of every segment kind. It holds the header fields
// and the data bytes as they arrive; a kind overrides the virtual slots it
// needs (Decode, and AppendData where the data's end must be found by a
// scan). New kinds only add a class and a line in CreateJbig2Segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jbig2/byte_buffer.h"
#include "pdfcodecs/platform/memory.h"

class Jbig2Context;
struct Jbig2Page;

inline constexpr std::uint32_t kJbig2UnknownLength = 0xFFFFFFFFu;

// Segment types the decoder front knows by number.
enum Jbig2SegmentType : std::uint8_t {
  kJbig2SymbolDictionary = 0,
  kJbig2IntermediateTextRegion = 4,
  kJbig2ImmediateTextRegion = 6,
  kJbig2ImmediateLosslessTextRegion = 7,
  kJbig2PatternDictionary = 16,
  kJbig2IntermediateHalftoneRegion = 20,
  kJbig2ImmediateHalftoneRegion = 22,
  kJbig2ImmediateLosslessHalftoneRegion = 23,
  kJbig2IntermediateGenericRegion = 36,
  kJbig2ImmediateGenericRegion = 38,
  kJbig2ImmediateLosslessGenericRegion = 39,
  kJbig2IntermediateRefinementRegion = 40,
  kJbig2ImmediateRefinementRegion = 42,
  kJbig2ImmediateLosslessRefinementRegion = 43,
  kJbig2PageInformation = 48,
  kJbig2EndOfPage = 49,
  kJbig2EndOfStripe = 50,
  kJbig2EndOfFile = 51,
  kJbig2Tables = 53,
  kJbig2NoType = 0xFF,
};

class Jbig2Segment : public MKAllocated {
 public:
  Jbig2Segment() = default;
  virtual ~Jbig2Segment() = default;
  Jbig2Segment(const Jbig2Segment&) = delete;
  Jbig2Segment& operator=(const Jbig2Segment&) = delete;

  // Takes up to the rest of the data; returns the bytes taken.
  virtual std::size_t AppendData(const std::uint8_t* bytes, std::size_t count);
  // Decodes the segment and applies it to page (which may be null when a
  // segment is decoded as another one's reference); 0 or -1.
  virtual int Decode(Jbig2Page* page);
  // Decode the first time; later calls (another page, another referrer)
  // get that first result, so a failed segment stays failed for its
  // referrers instead of passing for a decoded one.
  int DecodeOnce(Jbig2Page* page);
  // Decodes the referred-to segments in order; stops at the first failure.
  int DecodeReferred(Jbig2Page* page);
  // Encode side: produces the data bytes (base: nothing to produce), and
  // the same for the referred-to segments, in order.
  virtual int Encode(Jbig2Context* context);
  int EncodeReferred(Jbig2Page* page);

  // The whole data has arrived (the length is known and reached).
  bool Complete() const { return data_length != kJbig2UnknownLength && data.Size() == data_length; }
  // Fewer bytes arrived than the header declared.
  bool Truncated() const { return data_length != kJbig2UnknownLength && data.Size() < data_length; }
  // The data length a decode works with: the bytes received when unknown.
  std::size_t UsableLength() const;
  // Header parse (T.88 7.2) from held bytes: the header's size, or 0 when
  // more bytes are needed (nothing is kept then); -1 cannot happen: every
  // byte pattern is a header.
  std::size_t ParseHeader(const std::uint8_t* bytes, std::size_t count);

  Jbig2Context* context = nullptr;
  std::uint32_t number = 0;
  std::uint8_t header_flags = 0;  // bit 7 deferred non-retain, bit 6 4-byte page association
  std::uint8_t type = kJbig2NoType;
  std::vector<std::uint32_t> referred;
  std::uint32_t page_association = 0;
  Jbig2ByteBuffer data;
  std::uint32_t data_length = 0;
  bool decoded = false;
  bool encoded = false;

 private:
  bool has_result_ = false;
  int result_ = 0;
};

// A segment object of the class for type; null when out of memory.
Jbig2Segment* CreateJbig2Segment(std::uint8_t type);

// Big-endian field reads; bytes past the end read as 0.
std::uint32_t ReadBE32(const std::uint8_t* bytes, std::size_t size, std::size_t offset);
std::uint16_t ReadBE16(const std::uint8_t* bytes, std::size_t size, std::size_t offset);
