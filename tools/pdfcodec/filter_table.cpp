/*
 * Builds the filter table once and answers lookups against it. SupportedFilters fills the table on
 * first use by calling each family's registration function in a fixed order, and that order is
 * both the listing order and the lookup precedence. FindFilter scans the table for a
 * case-insensitive match on name or abbreviation, and IsPdfFilterName and FullPdfFilterName are
 * built on that lookup. Count32 narrows a range length for codecs that take a 32-bit count.
 */
#include "filter_table.h"

#include <limits>
#include <strings.h>

namespace pdfcodec {
namespace {

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

// FindFilter returns the first match, so if two families registered the same name or abbreviation,
// the one registered earlier here would win.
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

// The length is unsigned, so only the upper bound needs a check. For example, 2147483647 passes
// and 2147483648 throws.
std::int32_t FilterCall::Count32() const {
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw UsageError("this filter takes at most 2147483647 input bytes; use --length");
  return static_cast<std::int32_t>(length);
}

bool IsPdfFilterName(const std::string& name) {
  const FilterEntry* entry = FindFilter(name);
  return entry && entry->pdf_filter;
}

std::string FullPdfFilterName(const std::string& name) {
  const FilterEntry* entry = FindFilter(name);
  return entry && entry->pdf_filter ? entry->name : name;
}

const std::vector<FilterEntry>& SupportedFilters() {
  // A function-local static is initialised on the first call only, and every later call returns
  // the same vector. Pointers from FindFilter stay valid for that reason.
  static const std::vector<FilterEntry> table = BuildTable();
  return table;
}

// This is a linear scan with strcasecmp on both the full name and the abbreviation, so "ahx",
// "AHx" and "asciihexdecode" all find the same entry.
const FilterEntry* FindFilter(const std::string& name) {
  for (const auto& entry : SupportedFilters())
    if (SameName(name, entry.name) || SameName(name, entry.abbreviation)) return &entry;
  return nullptr;
}

}  // namespace pdfcodec
