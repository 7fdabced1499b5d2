/*
 * Tests FramePrecisionScan, which walks a JPEG byte stream for the frame header and reports the
 * sample precision it declares, or that there is no frame, or that it needs more bytes. Streams
 * are assembled from SOI, EOI and marker segments built by Cat, Segment and Frame, so each case
 * shows one feature. Every case is scanned once over all its bytes and once through prefixes
 * growing a byte at a time, and both must give the same status and precision. A last check runs
 * the scanner over baseline and progressive files made by libjpeg.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg/frame_precision_scan.h"
#include "libjpeg_reference.h"

namespace {

using pdfcodecs::jpeg::FramePrecisionScan;
using Status = FramePrecisionScan::Status;
using jpegtest::Bytes;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kEoi = {0xFF, 0xD9};
// Builds a marker segment whose big-endian length counts its own two bytes, so a 14-byte payload
// gives FF E0 00 10.
Bytes Segment(std::uint8_t marker, std::size_t payload) {
  Bytes s = {0xFF, marker, static_cast<std::uint8_t>((payload + 2) >> 8), static_cast<std::uint8_t>(payload + 2)};
  s.resize(s.size() + payload, 0xFF);  // 0xFF payload bytes must not be taken for markers
  return s;
}
// Builds a frame header with length 11, the given precision, height 8, width 8 and one component.
// The cases use markers C0, C1 and C2.
Bytes Frame(std::uint8_t marker, std::uint8_t precision) { return {0xFF, marker, 0, 11, precision, 0, 8, 0, 8, 1, 1}; }

TEST(FramePrecisionScan, FindsTheFrameLikeLibjpeg) {
  struct Case {
    const char* name;
    Bytes data;
    Status status;
    std::uint32_t precision;
  };
  // Cases to note: "bad length" declares 1, less than the two length bytes themselves, and "cut
  // before precision" stops inside the length field. DHT (C4) lies among the frame marker codes
  // but must be passed over, and EOI after a tables-only stream does not end the search.
  const Case cases[] = {
      {"baseline 8", Cat({kSoi, Segment(0xE0, 14), Segment(0xDB, 65), Frame(0xC0, 8)}), Status::kFound, 8},
      {"extended 12", Cat({kSoi, Segment(0xDB, 130), Frame(0xC1, 12)}), Status::kFound, 12},
      {"progressive", Cat({kSoi, Frame(0xC2, 8)}), Status::kFound, 8},
      {"garbage and fill before a marker", Cat({kSoi, {0x00, 0x12, 0xFF, 0xFF}, Frame(0xC0, 12)}), Status::kFound, 12},
      {"DHT is not a frame", Cat({kSoi, Segment(0xC4, 30), Frame(0xC0, 12)}), Status::kFound, 12},
      {"tables-only stream, then the image", Cat({kSoi, Segment(0xDB, 65), kEoi, kSoi, Frame(0xC1, 12)}),
       Status::kFound, 12},
      {"not JPEG", Bytes{'%', 'P', 'D', 'F'}, Status::kNoFrame, 0},
      {"scan before frame", Cat({kSoi, Segment(0xDA, 10)}), Status::kNoFrame, 0},
      {"bad length", Cat({kSoi, {0xFF, 0xE0, 0x00, 0x01}}), Status::kNoFrame, 0},
      {"cut inside a segment", Cat({kSoi, Segment(0xE1, 5000)}), Status::kNeedMore, 0},
      {"cut before precision", Cat({kSoi, Bytes{0xFF, 0xC0, 0x00}}), Status::kNeedMore, 0},
      {"empty", {}, Status::kNeedMore, 0},
  };
  for (const auto& c : cases) {
    FramePrecisionScan whole;
    EXPECT_EQ(whole.Scan(c.data.data(), c.data.size()), c.status) << c.name;
    if (c.status == Status::kFound) {
      EXPECT_EQ(whole.Precision(), c.precision) << c.name;
    }
    // Fed a byte at a time it reaches the same answer.
    FramePrecisionScan piecewise;
    // Each call passes the first n bytes of the same buffer, from 0 upward. The loop stops at the
    // first answer other than kNeedMore.
    Status last = Status::kNeedMore;
    for (std::size_t n = 0; n <= c.data.size() && last == Status::kNeedMore; ++n)
      last = piecewise.Scan(c.data.data(), n);
    EXPECT_EQ(last, c.status) << c.name << " (piecewise)";
    if (c.status == Status::kFound) {
      EXPECT_EQ(piecewise.Precision(), c.precision) << c.name;
    }
  }
}

TEST(FramePrecisionScan, AgreesWithLibjpegFiles) {
  const Bytes pixels = jpegtest::TestPicture(40, 24, 3);
  jpegtest::EncodeOptions progressive;
  progressive.progressive = true;
  // The default options give a baseline file, and both kinds carry 8-bit samples.
  for (const auto& options : {jpegtest::EncodeOptions{}, progressive}) {
    const Bytes jpeg = jpegtest::LibjpegEncode(pixels, 40, 24, 3, 2 /* JCS_RGB */, options);
    FramePrecisionScan scan;
    ASSERT_EQ(scan.Scan(jpeg.data(), jpeg.size()), Status::kFound);
    EXPECT_EQ(scan.Precision(), 8u);
  }
}

}  // namespace
