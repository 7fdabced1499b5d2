/*
 * Implements the recording test double. Each method first appends a Call with its name and main
 * argument, then asks ShouldFail, so a failing call is still recorded and counted. Seek and Read
 * share pos_ over the input vector, and Write appends to a separate output vector.
 */
#include "recording_stream.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

int RecordingStream::CountOf(const std::string& op) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.op == op; }));
}

bool RecordingStream::ShouldFail(const std::string& op) {
  // The current call was recorded before this check, so CountOf already includes it. For example,
  // nth 2 fails the second Read, and with fail_later_ set the third and every later one fail too.
  return op == fail_op_ && fail_nth_ > 0 && (CountOf(op) == fail_nth_ || (fail_later_ && CountOf(op) > fail_nth_));
}

// GetPos is recorded but never consults ShouldFail, so it cannot be made to fail.
std::int64_t RecordingStream::GetPos() {
  calls_.push_back({"GetPos", 0});
  return static_cast<std::int64_t>(pos_);
}

std::int64_t RecordingStream::GetSize() {
  calls_.push_back({"GetSize", 0});
  if (ShouldFail("GetSize")) return QKIOFailure(fail_code_);
  return static_cast<std::int64_t>(data_.size());
}

std::int64_t RecordingStream::Seek(std::int32_t mode, std::int64_t position) {
  calls_.push_back({"Seek", position});
  if (ShouldFail("Seek")) return QKIOFailure(fail_code_);
  // Only mode 0 and non-negative positions are accepted; a position past the end is allowed and
  // leaves no bytes available to later reads.
  if (mode != 0 || position < 0) return QKIOFailure(pdfcodecs::platform::rc::kInvalidArgument);
  pos_ = static_cast<std::uint64_t>(position);
  return position;
}

std::int64_t RecordingStream::Read(void* buffer, std::uint32_t count) {
  calls_.push_back({"Read", count});
  if (ShouldFail("Read")) return QKIOFailure(fail_code_);
  std::uint64_t available = pos_ < data_.size() ? data_.size() - pos_ : 0;
  // A short read copies nothing and leaves pos_ where it was. For example, with 10 bytes and pos_
  // 8, asking for 4 finds 2 available and fails with kEndOfData, carrying that count of 2.
  if (count > available) return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, static_cast<std::uint32_t>(available));
  if (count) std::memcpy(buffer, data_.data() + pos_, count);
  pos_ += count;
  // read_end_ keeps the furthest offset any read reached, which ReadEnd reports.
  read_end_ = std::max(read_end_, pos_);
  return count;
}

std::int64_t RecordingStream::Write(const void* buffer, std::uint32_t count) {
  calls_.push_back({"Write", count});
  if (ShouldFail("Write")) return QKIOFailure(fail_code_);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  written_.insert(written_.end(), bytes, bytes + count);
  return count;
}

}  // namespace testsupport
