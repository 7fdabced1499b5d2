/*
 * Adapts the JPEG2000 read, write and seek hooks to QKIO streams. Each call keeps the stream's raw
 * result in last_result_, and output calls also keep it in last_output_result_, so a filter can
 * hand back the stream's own code while the hooks answer only byte counts, or 0 and 1 for seeks.
 * Input positions count from base_offset_.
 */
#include "jpeg2000/jpeg2000_io.h"

#include "pdfcodecs/result_codes.h"

int JPEG2000_IO::Input_Read(char* buffer, int count) {
  if (!input_ || count <= 0) return 0;
  std::int64_t r = input_->Read(buffer, static_cast<std::uint32_t>(count));
  // With 100 bytes asked and 40 left, the low part gives 40 and a second read of exactly 40
  // follows, returning 40; a count of 0, or one not below the request, returns 0.
  if (r < 0 && QKIOResultCode(r) == pdfcodecs::rc::kEndOfData) {
    // The stream ends inside the request: it consumed nothing and told us how
    // much is left, so take exactly that.
    const std::uint32_t available = QKIOResultLow(r);
    if (available == 0 || available >= static_cast<std::uint32_t>(count)) {
      last_result_ = r;
      return 0;
    }
    std::int64_t rest = input_->Read(buffer, available);
    last_result_ = rest;
    return rest < 0 ? 0 : static_cast<int>(available);
  }
  last_result_ = r;
  // Any non-negative result is taken as the whole request read.
  return r < 0 ? 0 : count;
}

std::int64_t JPEG2000_IO::SeekStream(QKIO* stream, std::int64_t base, std::int64_t offset, int origin) {
  std::int64_t anchor = 0;
  switch (origin) {
    case 0: anchor = base; break;
    case 1: anchor = stream->GetPos(); break;
    case 2: anchor = stream->GetSize(); break;
    default: return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
  }
  if (anchor < 0) return anchor;
  const std::int64_t target = anchor + offset;
  // No move may land before base: with base 500, position 520 and offset -30 the target 490 is
  // refused.
  if (target < base) return QKIOFailure(pdfcodecs::rc::kInvalidArgument);
  return stream->Seek(0, target);
}

std::int32_t JPEG2000_IO::Input_Seek(std::int32_t offset, int origin) {
  if (!input_) return 1;
  last_result_ = SeekStream(input_, base_offset_, offset, origin);
  return last_result_ < 0 ? 1 : 0;
}

int JPEG2000_IO::Output_Write(char* buffer, int count) {
  if (!output_ || count < 0) return 0;
  last_result_ = last_output_result_ = output_->Write(buffer, static_cast<std::uint32_t>(count));
  // The byte count written is the low part of the stream result.
  return last_result_ < 0 ? 0 : static_cast<int>(QKIOResultLow(last_result_));
}

std::int32_t JPEG2000_IO::Output_Seek(std::int32_t offset, int origin) {
  if (!output_) return 1;
  last_result_ = last_output_result_ = SeekStream(output_, 0, offset, origin);
  return last_result_ < 0 ? 1 : 0;
}
