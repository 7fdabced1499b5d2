// QKIO adapters that let image samples stream between the tool's files and
// a codec, so that the tool itself never holds a whole image.
#pragma once

#include <cstdint>

#include "filter_table.h"
#include "pdfcodecs/platform/qkio.h"
#include "pnm.h"

namespace pdfcodec {

// Passes 3-byte pixels on to `out` with their first and third bytes swapped
// (B, G, R <-> R, G, B); a pixel cut between two writes is completed by the
// next. Finish writes a last incomplete pixel as it stands.
class RedBlueSwappingWriter : public QKIO {
 public:
  explicit RedBlueSwappingWriter(QKIO* out) : out_(out) {}

  std::int64_t GetPos() override { return written_; }
  std::int64_t GetSize() override { return written_; }
  std::int64_t Seek(std::int32_t, std::int64_t) override;
  std::int64_t Read(void*, std::uint32_t) override;
  std::int64_t Write(const void* buffer, std::uint32_t count) override;
  QKRESULT Finish();

 private:
  QKIO* out_;
  std::uint8_t pending_[3] = {};
  std::uint32_t pending_count_ = 0;
  std::int64_t written_ = 0;
};

// Serves the samples of an image that starts at the input's current
// position (a PNM file's rows, or raw 8-bit samples) as 8-bit samples, read
// from the input only as the codec asks for them. Samples of a maxval other
// than 255 (two bytes, big-endian, above 255) are scaled to 0..255 with
// rounding, as libjpeg's cjpeg does. With swap_red_blue, each RGB pixel is
// served as B, G, R (reads must then cover whole pixels).
class PnmSampleReader : public QKIO {
 public:
  PnmSampleReader(QKIO* in, const PnmHeader& header, bool swap_red_blue);

  std::int64_t GetPos() override { return static_cast<std::int64_t>(served_); }
  std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
  // Position 0 (the first sample) or the current position only.
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override;
  std::int64_t Read(void* buffer, std::uint32_t count) override;
  std::int64_t Write(const void*, std::uint32_t) override;

 private:
  QKIO* in_;
  std::int64_t start_;  // the input position of the first sample
  std::uint32_t maxval_;
  std::uint32_t bytes_per_sample_;
  bool swap_red_blue_;
  std::uint64_t size_;    // samples
  std::uint64_t served_ = 0;
};

// Throws std::runtime_error when the call's input range is shorter than the
// header (header_size 0 for raw samples) and the samples it announces.
void RequireSamples(const FilterCall& c, const PnmHeader& header);

// The maxval rule of PnmSampleReader for one sample.
std::uint8_t ScaleSampleTo8Bits(std::uint32_t value, std::uint32_t maxval);

}  // namespace pdfcodec
