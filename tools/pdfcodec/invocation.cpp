/*
 * Turns the argument words into an Invocation and gives typed, checked access to its options.
 * Parse separates positional words from --key options (given as key=value, as key followed by the
 * next word, or with no value for the flag options). It then takes the command, the filter and the
 * input and output files from the positional words, according to the command. Options are stored
 * as raw text. Integer, Boolean, Text and Flag interpret a value only when a handler asks for it,
 * and CheckOptions rejects keys the handler does not accept, so a malformed or unknown option is
 * reported only once a command checks it.
 */
#include "invocation.h"

#include <cerrno>
#include <cstdlib>

#include "extra_commands.h"

namespace pdfcodec {
namespace {

// Options that stand alone; every other option takes a value.
bool IsFlagOption(const std::string& key) {
  // Only these keys may stand without a value. Any other key without "=" consumes the next word as
  // its value, even if that word begins with "--".
  return key == "pnm" || key == "raw" || key == "file" || key == "segments" || key == "streaming" ||
         key == "random-access";
}

}  // namespace

Invocation Invocation::Parse(const std::vector<std::string>& args) {
  Invocation inv;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" means standard input or output. Any word that does not start with "--", including
    // single-dash words, is positional.
    if (arg == "-" || arg.rfind("--", 0) != 0) {
      positional.push_back(arg);
      continue;
    }
    // The help flag is set wherever --help appears, before or after the command.
    if (arg == "--help" || arg == "-h") {
      inv.help = true;
      continue;
    }
    // The split is at the first '='. "--key=" stores an empty value, which Flag accepts as no
    // value.
    std::string key = arg.substr(2), value;
    if (auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key.resize(eq);
    } else if (!IsFlagOption(key)) {
      if (i + 1 >= args.size()) throw UsageError("option --" + key + " needs a value");
      value = args[++i];
    }
    // Catches a bare "--" and "--=x". A bare "--" first takes the next word as its value and then
    // fails here.
    if (key.empty()) throw UsageError("empty option name");
    // Keys are compared case-sensitively, so --Length and --length are two different options and
    // neither counts as a repeat of the other.
    if (inv.options_.count(key)) throw UsageError("option --" + key + " given twice");
    inv.options_[key] = value;
  }

  // With no positional words, --help alone selects the help command.
  if (positional.empty()) {
    if (inv.help) inv.command = "help";
    else throw UsageError("missing command");
    return inv;
  }
  inv.command = positional[0];
  inv.arguments.assign(positional.begin() + 1, positional.end());
  std::size_t next = 1;
  // These three commands take the filter as the second positional word. With --help the filter may
  // be missing, and then filter stays empty.
  if (inv.command == "decode" || inv.command == "encode" || inv.command == "info") {
    if (positional.size() < 2) {
      if (inv.help) return inv;
      throw UsageError(inv.command + " needs a FILTER");
    }
    inv.filter = positional[1];
    next = 2;
  }
  // Extra commands return before the file count, so no limit on input or output words applies to
  // them.
  if (IsExtraCommand(inv.command)) return inv;  // it reads inv.arguments itself
  std::size_t files = positional.size() - next;
  // For example, "info F a" has one file and is allowed. "decode F a b c" has three and throws.
  // list and help take no file words.
  std::size_t max_files = inv.command == "info" ? 1 : (inv.command == "list" || inv.command == "help") ? 0 : 2;
  if (files > max_files) throw UsageError("too many arguments for " + inv.command);
  if (files > 0) inv.input = positional[next];
  if (files > 1) inv.output = positional[next + 1];
  if (inv.command == "info" && files == 0 && !inv.help) throw UsageError("info needs an INPUT file");
  return inv;
}

std::optional<std::int64_t> Invocation::Integer(const std::string& key, std::int64_t min, std::int64_t max) const {
  auto text = Text(key);
  if (!text) return std::nullopt;
  // errno is cleared because strtoll only sets it on error. Base 0 accepts decimal, 0x hex and
  // leading-zero octal, so "010" reads as 8.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text->c_str(), &end, 0);
  // "*end != '\0'" rejects trailing text such as "12k". ERANGE catches values beyond long long
  // before the min/max check. The explicit empty test is needed because strtoll on "" returns 0
  // with end already at '\0'.
  if (text->empty() || *end != '\0' || errno == ERANGE || value < min || value > max)
    throw UsageError("--" + key + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return value;
}

std::optional<bool> Invocation::Boolean(const std::string& key) const {
  auto text = Text(key);
  if (!text) return std::nullopt;
  // Only these exact lower-case words and digits are accepted, so "True" or "yes" throws.
  if (*text == "true" || *text == "1") return true;
  if (*text == "false" || *text == "0") return false;
  throw UsageError("--" + key + " takes true, false, 1 or 0");
}

std::optional<std::string> Invocation::Text(const std::string& key) const {
  auto it = options_.find(key);
  if (it == options_.end()) return std::nullopt;
  return it->second;
}

bool Invocation::Flag(const std::string& key) const {
  auto it = options_.find(key);
  if (it == options_.end()) return false;
  // A flag written as "--pnm=x" reaches this point with a value and is refused. A flag given
  // without "=" is stored with an empty value.
  if (!it->second.empty()) throw UsageError("--" + key + " takes no value");
  return true;
}

// Because options_ is a std::map, the option reported is the first unknown key in sorted order,
// not the first one typed.
void Invocation::CheckOptions(const std::vector<std::string>& allowed) const {
  for (const auto& [key, value] : options_) {
    bool known = false;
    for (const auto& name : allowed) known = known || name == key;
    if (!known) throw UsageError("unknown option --" + key + " for this command");
  }
}

}  // namespace pdfcodec
