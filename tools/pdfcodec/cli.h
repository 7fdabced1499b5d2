// pdfcodec's commands. Exit status: 0 when the library's result is 0 or
// positive, 1 when it is negative (the code and its meaning go to stderr),
// 2 for a usage error.
#pragma once

#include <string>
#include <vector>

namespace pdfcodec {

int RunCli(const std::vector<std::string>& args);

}  // namespace pdfcodec
