/*
 * Classifies JPEG markers and collects a segment's bytes across as many input buffers as needed. A
 * Segment keeps its partial state between calls and either stores its payload or arranges for the
 * input to skip it. The parsers then read frame, scan, JFIF and Adobe headers from a completed
 * payload.
 */
#include "jpeg/jfif/jfif_segments.h"

#include <algorithm>
#include <cstring>

namespace pdfcodecs::jfif {

// 0x01 is TEM, and D0..D9 are RST0..RST7, SOI and EOI; none of them carries a length.
bool IsStandaloneMarker(std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD9); }

// SOFn markers: C4 (DHT), C8 and CC (DAC) fall in this range but are not frames.
bool IsFrameMarker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool KeepsData(std::uint8_t m) {
  // Kept: frames, DHT (C4), SOS (DA), DQT (DB), DRI (DD) and APP0..APP15. Everything else is
  // skipped unread.
  return IsFrameMarker(m) || m == 0xC4 || m == 0xDA || m == 0xDB || m == 0xDD || (m >= 0xE0 && m <= 0xEF);
}

bool Segment::Read(InputReader& in) {
  // The two length bytes may arrive in different buffers, so they are gathered one at a time in
  // length_bytes, with length_read surviving between calls.
  while (length_read < 2) {
    if (!in.Available()) return false;
    length_bytes[length_read++] = *in.Data();
    in.Advance(1);
    if (length_read == 2) {
      const std::uint32_t field = std::uint32_t{length_bytes[0]} << 8 | length_bytes[1];
      // A length below 2 cannot count itself: the segment is taken as empty.
      length = field < 2 ? 0 : field - 2;
      if (!KeepsData(marker)) {
        in.Skip(length);
        skipped = true;
        return true;
      }
      data.reserve(length);
    }
  }
  // Once a skip is arranged, later calls report completion at once.
  if (skipped) return true;
  const std::size_t n = std::min<std::size_t>(length - data.size(), in.Available());
  data.insert(data.end(), in.Data(), in.Data() + n);
  in.Advance(n);
  // Example: a length field of 1 gives length 0, so a kept segment is complete without data.
  return data.size() == length;
}

bool ParseFrame(std::uint8_t marker, const MkVector<std::uint8_t>& d, FrameHeader& frame) {
  if (d.size() < 6) return false;
  frame.marker = marker;
  frame.precision = d[0];
  frame.height = static_cast<std::uint16_t>(d[1] << 8 | d[2]);
  frame.width = static_cast<std::uint16_t>(d[3] << 8 | d[4]);
  frame.count = d[5];
  if (frame.count == 0 || d.size() < 6 + 3 * std::size_t{frame.count}) return false;
  for (std::uint32_t i = 0; i < frame.count; ++i) {
    const std::uint8_t* c = d.data() + 6 + 3 * i;
    frame.components[i] = {c[0], static_cast<std::uint8_t>(c[1] >> 4), static_cast<std::uint8_t>(c[1] & 15), c[2]};
  }
  return true;
}

bool ParseScan(const MkVector<std::uint8_t>& d, ScanHeader& scan) {
  if (d.empty()) return false;
  scan.count = d[0];
  // The minimum size is one count byte, two per component and three trailing bytes. For example,
  // three components need 10 bytes.
  if (scan.count < 1 || scan.count > 4 || d.size() < 4 + 2 * std::size_t{scan.count}) return false;
  for (std::uint32_t i = 0; i < scan.count; ++i) {
    const std::uint8_t* c = d.data() + 1 + 2 * i;
    scan.components[i] = {c[0], static_cast<std::uint8_t>(c[1] >> 4), static_cast<std::uint8_t>(c[1] & 15)};
  }
  const std::uint8_t* tail = d.data() + 1 + 2 * scan.count;
  scan.ss = tail[0];
  scan.se = tail[1];
  scan.ah = tail[2] >> 4;
  scan.al = tail[2] & 15;
  return true;
}

bool ParseJfifDensity(const MkVector<std::uint8_t>& d, std::uint32_t& x, std::uint32_t& y) {
  // "JFIF\0", version (2), units (1), x density (2), y density (2).
  if (d.size() < 12 || std::memcmp(d.data(), "JFIF\0", 5) != 0) return false;
  const std::uint8_t units = d[7];
  x = std::uint32_t{d[8]} << 8 | d[9];
  y = std::uint32_t{d[10]} << 8 | d[11];
  if (units == 2) {
    // Dots per centimetre become dots per inch with 5/2 standing in for 2.54; for example, 100
    // becomes 250.
    x = x * 5 / 2;
    y = y * 5 / 2;
  }
  return true;
}

bool ParseAdobe(const MkVector<std::uint8_t>& d, std::uint8_t& transform) {
  // "Adobe", version (2), flags0 (2), flags1 (2), transform (1).
  if (d.size() < 12 || std::memcmp(d.data(), "Adobe", 5) != 0) return false;
  // The transform byte follows the 5-byte tag and three 2-byte fields.
  transform = d[11];
  return true;
}

}  // namespace pdfcodecs::jfif
