// Commands beside decode/encode/info/list (for example `hash`), each with
// its own arguments. A command family adds itself in extra_commands.cpp.
#pragma once

#include <string>
#include <vector>

#include "invocation.h"

namespace pdfcodec {

struct ExtraCommand {
  std::string name;
  int (*run)(const Invocation&);  // returns the exit status; throws UsageError
  std::string synopsis;           // one line for the main help
};

const std::vector<ExtraCommand>& ExtraCommands();
bool IsExtraCommand(const std::string& name);

}  // namespace pdfcodec
