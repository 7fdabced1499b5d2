#include "pdfcodecs/jpeg/jpeg_core_io.h"

#include <algorithm>

#include "pdfcodecs/result_codes.h"

void JPEG_CoreIO::Keep(std::int64_t result) {
  last_result_ = result;
  if (result < 0 && first_failure_ == 0) first_failure_ = QKIOResultCode(result);
}

void JPEG_CoreIO::EncoderWriteData(unsigned char* data, std::uint32_t count) {
  Keep(out_->Write(data, count));
}

void JPEG_CoreIO::EncoderGetData(unsigned char* row, std::uint32_t count) {
  Keep(in_->Read(row, count));
}

std::uint32_t JPEG_CoreIO::DecoderFillData(unsigned char* buffer, std::uint32_t capacity) {
  std::int64_t result = in_->Read(buffer, capacity);
  last_result_ = result;
  if (result >= 0) return capacity;  // a successful read delivers the whole count
  if (QKIOResultCode(result) == pdfcodecs::rc::kEndOfData) {
    // The stream ends: fetch the bytes it still has.
    const std::uint32_t available = std::min(QKIOResultLow(result), capacity);
    if (available == 0) return 0;
    result = in_->Read(buffer, available);
    last_result_ = result;
    if (result >= 0) return available;
  }
  // A failed read has filled nothing; the data end here, and the failure is
  // reported when the filter returns.
  Keep(result);
  return 0;
}

void JPEG_CoreIO::DecoderGetData(unsigned char* row, std::uint32_t count) {
  Keep(out_->Write(row, count));
}
