#include "extra_commands.h"

namespace pdfcodec {

const std::vector<ExtraCommand>& ExtraCommands() {
  static const std::vector<ExtraCommand> commands = {};
  return commands;
}

bool IsExtraCommand(const std::string& name) {
  for (const auto& c : ExtraCommands())
    if (c.name == name) return true;
  return false;
}

}  // namespace pdfcodec
