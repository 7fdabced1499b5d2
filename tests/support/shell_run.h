// Runs a shell command line with $PDFCODEC set to the tool under test
// (PDFCODEC_BINARY, defined by the test target) and collects its stdout.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

struct ShellRun {
  int status;
  std::string out;  // stdout, with stderr appended after a marker when asked
};

inline ShellRun Shell(const std::string& command) {
  std::string line = "PDFCODEC='" PDFCODEC_BINARY "'; " + command;
  FILE* pipe = ::popen(line.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace testsupport
