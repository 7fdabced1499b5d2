// Finds the sample precision of a JPEG stream's frame header in the bytes
// read so far, walking the marker segments the way libjpeg does (garbage
// before a marker and fill bytes are skipped). Resumable: feed it the
// growing prefix of the stream and it continues where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::jpeg {

class FramePrecisionScan {
 public:
  enum class Status {
    kNeedMore,  // no frame header yet; more bytes may show it
    kFound,     // Precision() is the frame's
    kNoFrame,   // the stream is not JPEG or a scan starts before any frame
  };

  // data[0..size) is the stream from its first byte; size only grows
  // between calls.
  Status Scan(const std::uint8_t* data, std::size_t size);
  std::uint32_t Precision() const { return precision_; }

 private:
  std::size_t pos_ = 0;  // next byte not yet examined
  bool saw_soi_ = false;
  std::uint32_t precision_ = 0;
};

}  // namespace pdfcodecs::jpeg
