#include "filter_table.h"

#include <limits>
#include <strings.h>

namespace pdfcodec {
namespace {

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

struct PdfName {
  const char* name;
  const char* abbreviation;
};
constexpr PdfName kPdfFilters[] = {
    {"ASCIIHexDecode", "AHx"}, {"ASCII85Decode", "A85"}, {"RunLengthDecode", "RL"},
    {"LZWDecode", "LZW"},      {"FlateDecode", "Fl"},    {"CCITTFaxDecode", "CCF"},
    {"JBIG2Decode", "JBIG2"},  {"DCTDecode", "DCT"},     {"JPXDecode", "JPX"},
};

std::vector<FilterEntry> BuildTable() {
  std::vector<FilterEntry> table;
  RegisterTextFilters(table);
  RegisterGeneralFilters(table);
  RegisterFaxFilters(table);
  RegisterJbig2Filters(table);
  RegisterDctFilters(table);
  RegisterJpxFilters(table);
  RegisterJbig1Decoding(table);
  RegisterBmpDecoding(table);
  return table;
}

}  // namespace

std::int32_t FilterCall::Count32() const {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw UsageError("this filter takes at most 2147483647 input bytes; use --length");
  return static_cast<std::int32_t>(length);
}

bool IsPdfFilterName(const std::string& name) {
  for (const auto& f : kPdfFilters)
    if (SameName(name, f.name) || SameName(name, f.abbreviation)) return true;
  return false;
}

std::string FullPdfFilterName(const std::string& name) {
  for (const auto& f : kPdfFilters)
    if (SameName(name, f.name) || SameName(name, f.abbreviation)) return f.name;
  return name;
}

const std::vector<FilterEntry>& SupportedFilters() {
  static const std::vector<FilterEntry> table = BuildTable();
  return table;
}

const FilterEntry* FindFilter(const std::string& name) {
  for (const auto& entry : SupportedFilters())
    if (SameName(name, entry.name) || SameName(name, entry.abbreviation)) return &entry;
  return nullptr;
}

}  // namespace pdfcodec
