/*
 * Parses the command line into an Invocation and dispatches it in this order: extra commands, then
 * help, list, or the three filter commands through RunFilter. RunFilter looks the filter up in the
 * filter table and picks the handler and the allowed options for the command. It then opens the
 * input, checks the requested byte range, opens the output unless the command is info, and hands
 * all of it to the handler as one FilterCall. Results and exceptions become the exit status: 0 on
 * success, 1 for a negative library result or another exception, 2 for a UsageError or a Usage
 * message.
 */
#include "cli.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "filter_table.h"
#include "invocation.h"
#include "pdfcodecs/result_codes.h"
#include "streams.h"
#include "extra_commands.h"

namespace pdfcodec {
namespace {

// Exit statuses returned by RunCli and its helpers: success, a failed library call or runtime
// exception, and a usage mistake.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A printf format whose %s takes the synopsis lines of the extra commands, so a literal percent
// sign added to this text has to be written %%.
const char kMainHelp[] =
    "usage: pdfcodec COMMAND ...\n"
    "\n"
    "  pdfcodec decode FILTER [OPTIONS] [INPUT [OUTPUT]]   decode a PDF stream\n"
    "  pdfcodec encode FILTER [OPTIONS] [INPUT [OUTPUT]]   encode data with a filter\n"
    "  pdfcodec info FILTER INPUT                          describe an encoded image\n"
    "  pdfcodec list                                       filters this build supports\n"
    "%s"
    "  pdfcodec COMMAND --help                             help on one command\n"
    "\n"
    "FILTER is a PDF filter name or its abbreviation, in any case (FlateDecode, Fl).\n"
    "INPUT and OUTPUT default to standard input and output; '-' names them too.\n";

// Also a printf format, filled with the command name, decode or encode.
const char kCodecHelp[] =
    "usage: pdfcodec %s FILTER [OPTIONS] [INPUT [OUTPUT]]\n"
    "\n"
    "Options:\n"
    "  --offset N        start of the input range handed to the filter (default 0)\n"
    "  --length N        bytes in that range (default: to the end of the input)\n"
    "  --Key value       a DecodeParms entry (Predictor, Colors, BitsPerComponent,\n"
    "                    Columns, EarlyChange, K, EndOfLine, EncodedByteAlign, Rows,\n"
    "                    EndOfBlock, BlackIs1, JBIG2Globals, ColorTransform);\n"
    "                    --Key=value works too; booleans take true/false/1/0\n"
    "  --level N, --quality N, --rate N, --mode N   encoder and decoder settings\n"
    "  --pnm             image filters read and write PBM/PGM/PPM files; the DCT and\n"
    "                    JPX encoders take PGM/PPM of any maxval (up to 65535, 16-bit),\n"
    "                    scaled to 8 bits with rounding as cjpeg does\n"
    "  --engine own      DCT decode and info through the library's own JPEG decoder\n"
    "                    (default libjpeg); --rect L,T,W,H decodes only that rectangle\n"
    "\n"
    "Each filter accepts only the options that apply to it; 'pdfcodec list' shows them.\n";

const char kInfoHelp[] =
    "usage: pdfcodec info FILTER INPUT [--offset N] [--length N] [--engine own (DCT)]\n"
    "Prints what the image filter reads from the header: width, height, ...\n";

const char kListHelp[] = "usage: pdfcodec list\nPrints the filters this build supports and their options.\n";

// Prints to stderr with the help hint and yields kExitUsage, so callers can end with return
// Usage(...).
int Usage(const std::string& message) {
  std::fprintf(stderr, "pdfcodec: %s (try 'pdfcodec --help')\n", message.c_str());
  return kExitUsage;
}

// Prints nothing for an empty list, so a filter without options for a command gets no line for
// that command.
void PrintOptions(const char* label, const std::vector<std::string>& options) {
  if (options.empty()) return;
  std::printf("    %s options:", label);
  for (const auto& o : options) std::printf(" --%s", o.c_str());
  std::printf("\n");
}

// One line per filter: the name padded to 16 columns, the abbreviation to 6, the commands whose
// handler is set, then the summary, followed by any option lines.
int List() {
  for (const auto& f : SupportedFilters()) {
    std::printf("%-16s %-6s %s%s%s  %s\n", f.name.c_str(), f.abbreviation.c_str(), f.decode ? "decode " : "",
                f.encode ? "encode " : "", f.info ? "info " : "", f.summary.c_str());
    PrintOptions("decode", f.decode_options);
    PrintOptions("encode", f.encode_options);
    PrintOptions("info", f.info_options);
  }
  return kExitOk;
}

// Any command without its own text, including help itself, falls to the main help with the extra
// commands' synopses spliced into its %s.
int Help(const Invocation& inv) {
  if (inv.command == "decode" || inv.command == "encode") std::printf(kCodecHelp, inv.command.c_str());
  else if (inv.command == "info") std::fputs(kInfoHelp, stdout);
  else if (inv.command == "list") std::fputs(kListHelp, stdout);
  else {
    std::string extras;
    for (const auto& extra : ExtraCommands()) extras += "  " + extra.synopsis + "\n";
    std::printf(kMainHelp, extras.c_str());
  }
  return kExitOk;
}

int RunFilter(const Invocation& inv) {
  const FilterEntry* entry = FindFilter(inv.filter);
  if (!entry) {
    return Usage("unknown filter " + inv.filter);
  }
  FilterHandler handler = nullptr;
  // offset and length apply to every filter; the table entry adds the options of the chosen
  // command.
  std::vector<std::string> allowed = {"offset", "length"};
  if (inv.command == "decode") {
    handler = entry->decode;
    allowed.insert(allowed.end(), entry->decode_options.begin(), entry->decode_options.end());
  } else if (inv.command == "encode") {
    handler = entry->encode;
    allowed.insert(allowed.end(), entry->encode_options.begin(), entry->encode_options.end());
  } else {
    handler = entry->info;
    allowed.insert(allowed.end(), entry->info_options.begin(), entry->info_options.end());
  }
  // A null handler means the filter does not offer this command; that is a usage error, reported
  // before any file is opened.
  if (!handler) return Usage(entry->name + " has no " + inv.command + " command");
  inv.CheckOptions(allowed);

  QKFileStream input, output;
  OpenInput(inv.input, input);
  const std::int64_t size = input.GetSize();
  // The offset is checked against the size before size - offset is computed, so the default length
  // is never negative: with a 100-byte input and --offset 30 the length defaults to 70, and
  // --length 80 is refused.
  const std::int64_t offset = inv.Integer("offset", 0, INT64_MAX).value_or(0);
  if (offset > size) throw UsageError("--offset is past the end of the input");
  const std::int64_t length = inv.Integer("length", 0, INT64_MAX).value_or(size - offset);
  if (length > size - offset) throw UsageError("--length goes past the end of the input");
  // The output is opened only after the range has passed its checks, and never for info, whose
  // report goes to stdout.
  if (inv.command != "info") OpenOutput(inv.output, output);

  // info gets a null output stream; every command gets stdout as the report stream.
  FilterCall call{inv, &input, inv.command == "info" ? nullptr : &output, stdout, offset,
                  static_cast<std::uint64_t>(length)};
  QKRESULT result = handler(call);
  // What the filter wrote before a failure is kept, so flush either way.
  QKRESULT flushed = output.IsOpen() ? output.Flush() : 0;
  // A flush failure replaces only a successful result, so when the handler itself failed, its own
  // error is the one reported.
  if (result >= 0 && flushed < 0) result = flushed;
  if (result < 0) {
    // The cast prints a negative result as its 32-bit pattern, next to the library's description
    // of it.
    std::fprintf(stderr, "pdfcodec: 0x%08" PRIx32 " %s\n", static_cast<std::uint32_t>(result),
                 pdfcodecs::DescribeResult(result));
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

// UsageError is caught before std::exception so that it gets exit 2 and the help hint; anything
// else derived from std::exception prints its message and exits 1.
int RunCli(const std::vector<std::string>& args) {
  try {
    Invocation inv = Invocation::Parse(args);
    // Extra commands print their own --help.
    for (const auto& extra : ExtraCommands())
      if (inv.command == extra.name) return extra.run(inv);
    // --help on decode, encode, info or list selects that command's own help text.
    if (inv.help || inv.command == "help") return Help(inv);
    if (inv.command == "list") return List();
    if (inv.command == "decode" || inv.command == "encode" || inv.command == "info") return RunFilter(inv);
    return Usage("unknown command " + inv.command);
  } catch (const UsageError& e) {
    return Usage(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pdfcodec: %s\n", e.what());
    return kExitFailure;
  }
}

}  // namespace pdfcodec
