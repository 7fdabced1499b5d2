// Marker segments of a JPEG stream as the JFIF decoder reads them: each
// segment object takes its bytes from as many input buffers as it needs and
// is parsed once complete.
#pragma once

#include <cstdint>

#include "jpeg/jfif/jfif_engine.h"
#include "jpeg/jfif/jfif_input.h"
#include "jpeg/jfif/jfif_table_segments.h"

namespace pdfcodecs::jfif {

// Markers without a length field.
bool IsStandaloneMarker(std::uint8_t marker);
bool IsFrameMarker(std::uint8_t marker);
// Whether a segment's bytes are kept (tables, frame, scan, APPn) rather
// than skipped.
bool KeepsData(std::uint8_t marker);

struct Segment {
  std::uint8_t marker = 0;
  std::uint32_t length = 0;  // bytes after the length field
  std::uint8_t length_bytes[2] = {};
  std::uint32_t length_read = 0;
  MkVector<std::uint8_t> data;
  bool skipped = false;

  explicit Segment(std::uint8_t m = 0) : marker(m) {}
  // Takes what the input holds; true once the segment is complete. A
  // skipped segment is complete as soon as its skip is arranged (the input
  // then drops the rest as it arrives).
  bool Read(InputReader& in);
};

// Parsers; false when the bytes do not make a usable header.
bool ParseFrame(std::uint8_t marker, const MkVector<std::uint8_t>& data, FrameHeader& frame);
bool ParseScan(const MkVector<std::uint8_t>& data, ScanHeader& scan);
// DHT and DQT: ParseHuffmanTables and ParseQuantTables in
// jfif_table_segments.h.
// APP0 "JFIF": density in dots per inch (units 2, dots per cm, converted).
bool ParseJfifDensity(const MkVector<std::uint8_t>& data, std::uint32_t& x, std::uint32_t& y);
// APP14 "Adobe": the transform byte.
bool ParseAdobe(const MkVector<std::uint8_t>& data, std::uint8_t& transform);

}  // namespace pdfcodecs::jfif
