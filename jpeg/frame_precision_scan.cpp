#include "jpeg/frame_precision_scan.h"

namespace pdfcodecs::jpeg {
namespace {

// Marker codes, ITU-T T.81 Table B.1.
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kTem = 0x01;

// SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Markers that stand alone, without a length field.
bool IsStandalone(std::uint8_t m) { return m == kTem || (m >= 0xD0 && m <= kEoi); }

}  // namespace

FramePrecisionScan::Status FramePrecisionScan::Scan(const std::uint8_t* data, std::size_t size) {
  if (!saw_soi_) {
    // libjpeg insists on SOI as the first two bytes.
    if (size < 2) return Status::kNeedMore;
    if (data[0] != 0xFF || data[1] != kSoi) return Status::kNoFrame;
    saw_soi_ = true;
    pos_ = 2;
  }
  for (;;) {
    // Skip to a 0xFF, then over fill bytes, to the marker code.
    std::size_t p = pos_;
    while (p < size && data[p] != 0xFF) ++p;
    while (p < size && data[p] == 0xFF) ++p;
    if (p >= size) return Status::kNeedMore;
    const std::uint8_t marker = data[p];
    if (marker == 0) {  // a stuffed zero is garbage outside a scan
      pos_ = p + 1;
      continue;
    }
    if (IsStandalone(marker) || marker == kSoi) {
      pos_ = p + 1;  // EOI too: tables-only data may be followed by an image
      continue;
    }
    if (marker == kSos) return Status::kNoFrame;
    if (p + 2 >= size) return Status::kNeedMore;
    const std::size_t length = static_cast<std::size_t>(data[p + 1]) << 8 | data[p + 2];
    if (IsFrameMarker(marker)) {
      if (p + 3 >= size) return Status::kNeedMore;
      precision_ = data[p + 3];
      return Status::kFound;
    }
    if (length < 2) return Status::kNoFrame;
    pos_ = p + 1 + length;
  }
}

}  // namespace pdfcodecs::jpeg
