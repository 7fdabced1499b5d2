// JPEG2000 bound to QKIO streams, as the JPX filter functions use it.
#pragma once

#include <cstdint>

#include "pdfcodecs/jpeg2000/jpeg2000.h"
#include "pdfcodecs/platform/qkio.h"

class JPEG2000_IO : public JPEG2000 {
 public:
  // base_offset: where the JPEG 2000 data begin in the input stream.
  JPEG2000_IO(QKIO* out, QKIO* in, std::int64_t base_offset)
      : output_(out), input_(in), base_offset_(base_offset) {}

  int Input_Read(char* buffer, int count) override;
  std::int32_t Input_Seek(std::int32_t offset, int origin) override;
  int Output_Write(char* buffer, int count) override;
  std::int32_t Output_Seek(std::int32_t offset, int origin) override;

  // The last stream result, so that a filter can return a stream's own code.
  std::int64_t LastResult() const { return last_result_; }
  // The last result of the output stream alone.
  std::int64_t LastOutputResult() const { return last_output_result_; }
  std::uint32_t row_bytes = 0;  // row length of the encoder input

 private:
  // The runtime's streams seek to absolute positions only; other origins are
  // turned into one here. Returns the stream result.
  std::int64_t SeekStream(QKIO* stream, std::int64_t base, std::int64_t offset, int origin);

  std::int64_t last_result_ = 0;
  std::int64_t last_output_result_ = 0;
  QKIO* output_;
  QKIO* input_;
  std::int64_t base_offset_;
};
