// Paths to the shared test files made by other encoders. They live beside
// the repository (../shared/testdata) and are absent from a user's clone;
// tests that need them skip themselves with a message then.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline std::filesystem::path SharedTestData() {
  return std::filesystem::path(PDFCODECS_SOURCE_DIR) / ".." / "shared" / "testdata";
}

// Reads a whole file; fails the test when it cannot.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace testsupport

// Skips the current test when the shared test data is not beside the repo.
#define REQUIRE_SHARED_TESTDATA()                                                          \
  do {                                                                                     \
    if (!std::filesystem::exists(testsupport::SharedTestData()))                           \
      GTEST_SKIP() << "../shared/testdata is not present; skipping the real-file check";   \
  } while (0)
