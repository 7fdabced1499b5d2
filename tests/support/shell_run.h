// Runs a shell command line with $PDFCODEC set to the tool under test, for
// tests that use pdfcodec as a user would. Needs PDFCODEC_BINARY defined.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace testsupport {

struct ShellRun {
  int status;       // exit status, -1 when killed
  std::string out;  // standard output (redirect stderr into it when needed)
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
