/*
 * Keeps the extra commands in one table, built on first use and looked up by exact name; adding a
 * command means adding a row here and declaring its runner above.
 */
#include "extra_commands.h"

namespace pdfcodec {

int RunHash(const Invocation& inv);      // command_hash.cpp
int RunSecurity(const Invocation& inv);  // command_security.cpp
int RunPdf(const Invocation& inv);       // command_pdf.cpp

const std::vector<ExtraCommand>& ExtraCommands() {
  static const std::vector<ExtraCommand> commands = {
      {"hash", RunHash, "pdfcodec hash md5|sha1|sha256 [INPUT]               print a digest in hex"},
      {"security", RunSecurity, "pdfcodec security check|generate OPTIONS            PDF standard security keys"},
      {"pdf", RunPdf, "pdfcodec pdf list|extract|images|check FILE.pdf ...  a PDF's streams through our filters"},
  };
  return commands;
}

bool IsExtraCommand(const std::string& name) {
  // Linear scan with exact, case-sensitive comparison; the first matching row wins.
  for (const auto& c : ExtraCommands())
    if (c.name == name) return true;
  return false;
}

}  // namespace pdfcodec
