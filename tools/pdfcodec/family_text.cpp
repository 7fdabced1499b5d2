// pdfcodec handlers for ASCIIHex and ASCII85.
#include "filter_table.h"
#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/filters/asciihex.h"

namespace pdfcodec {

// Adds the two text filters to the table in this order, which is their place in the listing. Each
// handler gets its length from Count32, so an input range over the 32-bit limit raises UsageError
// before the codec is called.
void RegisterTextFilters(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "ASCIIHexDecode",
      .abbreviation = "AHx",
      .decode = [](const FilterCall& c) { return ASCIIHEXDecode(c.out, c.in, c.Count32(), c.position); },
      .encode = [](const FilterCall& c) { return asciihex_encode(c.out, c.in, c.Count32(), c.position); },
      .summary = "hexadecimal text",
  });
  // Neither entry sets info or any options, so both keep a null info handler and empty option
  // lists, and each counts as a PDF filter by the default.
  table.push_back({
      .name = "ASCII85Decode",
      .abbreviation = "A85",
      .decode = [](const FilterCall& c) { return ASCII85Decode(c.out, c.in, c.Count32(), c.position); },
      .encode = [](const FilterCall& c) { return ascii85_encode(c.out, c.in, c.Count32(), c.position); },
      .summary = "base-85 text",
  });
}

}  // namespace pdfcodec
