// JPEG_CoreIO: a JPEG_Core whose data hooks read from and write to QKIO
// streams; the DCT filter functions use it.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/jpeg/jpeg_core.h"

class PDFCODECS_API JPEG_CoreIO : public JPEG_Core {
 public:
  JPEG_CoreIO(QKIO* out, QKIO* in, int mode = 0) : out_(out), in_(in), mode_(mode) {}

  void EncoderWriteData(unsigned char* data, std::uint32_t count) override;
  void EncoderGetData(unsigned char* row, std::uint32_t count) override;
  // Reads up to capacity bytes. A read that fails with end-of-data is
  // repeated once for the count that came back with it; any other failure
  // counts as the end of the data (and is remembered).
  std::uint32_t DecoderFillData(unsigned char* buffer, std::uint32_t capacity) override;
  void DecoderGetData(unsigned char* row, std::uint32_t count) override;
  bool DataHooksFailed() const override { return first_failure_ != 0; }

  int Mode() const { return mode_; }
  // Result of the last stream read or write made by a hook.
  std::int64_t LastResult() const { return last_result_; }
  // The first stream failure other than the input's end (0 when none):
  // a failed write, or a failed read of pixel rows or compressed data.
  QKRESULT FirstFailure() const { return first_failure_; }

 private:
  PDFCODECS_LOCAL void Keep(std::int64_t result);

  std::int64_t last_result_ = 0;
  QKIO* out_;
  QKIO* in_;
  int mode_;
  QKRESULT first_failure_ = 0;
};
