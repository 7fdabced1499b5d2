/*
 * Serves reads from a caller-owned byte range that is not copied and must outlive the reader.
 * Reads are all-or-nothing, and writing is refused.
 */
#include "pdfcodecs/platform/memory_reader.h"

#include <cstring>

QKMemoryReader::QKMemoryReader(const void* data, std::size_t size)
    : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

std::int64_t QKMemoryReader::Seek(std::int32_t mode, std::int64_t position) {
  // Only absolute seeking (mode 0) is accepted.
  if (mode != 0 || position < 0) return QKIOFailure(pdfcodecs::platform::rc::kInvalidArgument);
  // Positions past the end are allowed; reading there reports end of data.
  pos_ = static_cast<std::uint64_t>(position);
  return position;
}

std::int64_t QKMemoryReader::Read(void* buffer, std::uint32_t count) {
  std::uint64_t available = pos_ < size_ ? size_ - pos_ : 0;
  // The failure carries how many bytes remained, which is zero past the end.
  if (count > available) return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, static_cast<std::uint32_t>(available));
  if (count) std::memcpy(buffer, data_ + pos_, count);
  pos_ += count;
  return count;
}

std::int64_t QKMemoryReader::Write(const void*, std::uint32_t) {
  return QKIOFailure(pdfcodecs::platform::rc::kNotSupported);
}
