// A QKIO test double over a byte vector that records every call, checks
// reads against an allowed range, and can be told to fail a given call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/platform/qkio.h"

namespace testsupport {

class RecordingStream : public QKIO {
 public:
  struct Call {
    std::string op;  // "Seek", "Read", "Write", "GetSize", "GetPos"
    std::int64_t arg;
  };

  explicit RecordingStream(std::vector<std::uint8_t> data = {}) : data_(std::move(data)) {}

  // The nth call of that kind (1-based) fails with code, and with and_later
  // every call after it too; nth 0 turns it off.
  void FailCall(const std::string& op, int nth, QKRESULT code, bool and_later = false) {
    fail_op_ = op;
    fail_nth_ = nth;
    fail_code_ = code;
    fail_later_ = and_later;
  }

  const std::vector<Call>& Calls() const { return calls_; }
  int CountOf(const std::string& op) const;
  const std::vector<std::uint8_t>& Written() const { return written_; }
  // Highest input offset any read touched (exclusive); 0 when none.
  std::uint64_t ReadEnd() const { return read_end_; }

  std::int64_t GetPos() override;
  std::int64_t GetSize() override;
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override;
  std::int64_t Read(void* buffer, std::uint32_t count) override;
  std::int64_t Write(const void* buffer, std::uint32_t count) override;

 private:
  bool ShouldFail(const std::string& op);

  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> written_;
  std::vector<Call> calls_;
  std::uint64_t pos_ = 0;
  std::uint64_t read_end_ = 0;
  std::string fail_op_;
  int fail_nth_ = 0;
  QKRESULT fail_code_ = 0;
  bool fail_later_ = false;
};

}  // namespace testsupport
