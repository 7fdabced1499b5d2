// Streams that fail part-way through a decode: everything decoded before the
// failure must have reached the output, and nothing after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "recording_stream.h"

namespace testsupport {

struct FailureCase {
  const char* op;        // "Read" fails on the input, "Write" on the output
  int nth;               // that call and every later one fail
  std::size_t arrived;   // leading bytes of the plain data handed to a successful write
  int writes;            // Write calls made, the failing one included
};

// decode(out, in) runs the filter over the encoded text; a last run without
// failures must write all of plain in clean_writes calls.
template <class Decode>
void ExpectDecodedBytesSurviveFailures(Decode decode, const std::string& text, const std::vector<std::uint8_t>& plain,
                                       QKRESULT code, std::span<const FailureCase> cases, int clean_writes) {
  const std::vector<std::uint8_t> encoded(text.begin(), text.end());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.nth));
    RecordingStream in(encoded), out;
    (std::string(c.op) == "Write" ? out : in).FailCall(c.op, c.nth, code, /*and_later=*/true);
    EXPECT_EQ(decode(out, in), code);
    EXPECT_EQ(out.Written(), std::vector<std::uint8_t>(plain.begin(), plain.begin() + static_cast<long>(c.arrived)));
    EXPECT_EQ(out.CountOf("Write"), c.writes);
  }
  RecordingStream in(encoded), out;
  EXPECT_EQ(decode(out, in), 0);
  EXPECT_EQ(out.Written(), plain);
  EXPECT_EQ(out.CountOf("Write"), clean_writes);
}

}  // namespace testsupport
