// pdfcodec handlers for ASCIIHex and ASCII85.
#include "filter_table.h"
#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/filters/asciihex.h"

namespace pdfcodec {

void RegisterTextFilters(std::vector<FilterEntry>& table) {
  FilterEntry hex;
  hex.name = "ASCIIHexDecode";
  hex.abbreviation = "AHx";
  hex.summary = "hexadecimal text";
  hex.decode = [](const FilterCall& c) { return ASCIIHEXDecode(c.out, c.in, c.Count32(), c.position); };
  hex.encode = [](const FilterCall& c) { return asciihex_encode(c.out, c.in, c.Count32(), c.position); };
  table.push_back(hex);

  FilterEntry a85;
  a85.name = "ASCII85Decode";
  a85.abbreviation = "A85";
  a85.summary = "base-85 text";
  a85.decode = [](const FilterCall& c) { return ASCII85Decode(c.out, c.in, c.Count32(), c.position); };
  a85.encode = [](const FilterCall& c) { return ascii85_encode(c.out, c.in, c.Count32(), c.position); };
  table.push_back(a85);
}

}  // namespace pdfcodec
