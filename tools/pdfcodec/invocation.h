// What the user asked pdfcodec to do: command, filter, options, files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdfcodec {

// A mistake in the command line: exit status 2 with a one-line hint.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Invocation {
 public:
  // Parses argv[1..]; throws UsageError.
  static Invocation Parse(const std::vector<std::string>& args);

  std::string command;               // decode, encode, info, list, help
  std::string filter;                // as typed
  std::string input = "-";           // "-" = standard input
  std::string output = "-";          // "-" = standard output
  bool help = false;                 // --help after a command
  std::vector<std::string> arguments;  // positional words after the command

  bool Has(const std::string& key) const { return options_.count(key) != 0; }
  // Typed access; each throws UsageError on a malformed value.
  std::optional<std::int64_t> Integer(const std::string& key, std::int64_t min, std::int64_t max) const;
  std::optional<bool> Boolean(const std::string& key) const;
  std::optional<std::string> Text(const std::string& key) const;
  bool Flag(const std::string& key) const;  // an option without a value (--pnm)

  // Throws UsageError naming the first option not in allowed.
  void CheckOptions(const std::vector<std::string>& allowed) const;

 private:
  std::map<std::string, std::string> options_;  // key as typed (case kept)
};

}  // namespace pdfcodec
