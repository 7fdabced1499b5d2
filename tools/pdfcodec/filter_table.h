// The filters pdfcodec knows, and how each runs for decode, encode and info.
// A filter family adds itself with one Register* function (see filter_table.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "invocation.h"
#include "pdfcodecs/platform/qkio.h"

namespace pdfcodec {

// Everything a handler needs: the options, the streams and the input range.
struct FilterCall {
  const Invocation& invocation;
  QKIO* in;
  QKIO* out;              // null for info
  std::FILE* report;      // where info writes its lines
  std::int64_t position;  // start of the input range (--offset)
  std::uint64_t length;   // bytes in the range (--length, or to the end)

  // The range length for filters whose count is a 32-bit int; throws
  // UsageError when the input is too large for them.
  std::int32_t Count32() const;
};

using FilterHandler = QKRESULT (*)(const FilterCall&);

struct FilterEntry {
  // Every member has an initializer so that families can register with
  // designated initializers and leave out what they don't offer.
  std::string name{};          // PDF filter name, e.g. "ASCIIHexDecode"
  std::string abbreviation{};  // e.g. "AHx"
  FilterHandler decode = nullptr;  // null: not offered
  FilterHandler encode = nullptr;
  FilterHandler info = nullptr;
  std::vector<std::string> decode_options{};  // accepted besides --offset/--length
  std::vector<std::string> encode_options{};
  std::vector<std::string> info_options{};
  std::string summary{};  // one line for `pdfcodec list`
  bool pdf_filter = true;  // false for the codecs that are not PDF filters
};

// Filter names live in the families' registrations only: these look them up.
// Whether a name or abbreviation (any case) names a PDF filter.
bool IsPdfFilterName(const std::string& name);
// The full PDF name for a name or abbreviation in any case ("fl" ->
// "FlateDecode"); a name pdfcodec does not know comes back as given.
std::string FullPdfFilterName(const std::string& name);
// The filters this build supports, in listing order.
const std::vector<FilterEntry>& SupportedFilters();
// Case-insensitive lookup by name or abbreviation; null when not supported.
const FilterEntry* FindFilter(const std::string& name);

// Registration functions, one per filter family.
void RegisterTextFilters(std::vector<FilterEntry>& table);
void RegisterGeneralFilters(std::vector<FilterEntry>& table);
void RegisterFaxFilters(std::vector<FilterEntry>& table);
void RegisterJbig2Filters(std::vector<FilterEntry>& table);
void RegisterDctFilters(std::vector<FilterEntry>& table);
void RegisterJpxFilters(std::vector<FilterEntry>& table);
// Codecs the library offers beside the PDF filters.
void RegisterJbig1Decoding(std::vector<FilterEntry>& table);
void RegisterBmpDecoding(std::vector<FilterEntry>& table);

}  // namespace pdfcodec
