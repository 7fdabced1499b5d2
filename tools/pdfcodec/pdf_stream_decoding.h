// Decoding a PDF stream's filter chain with the library's own filters. The
// chain's filters run through the same handlers as `pdfcodec decode`, each
// with the options its DecodeParms entry spells out, so anything the tool
// can decode from a file it can decode inside a PDF too; a filter family
// registered later (JBIG2) is picked up here without changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfcodecs/platform/result.h"

namespace pdfcodec {

// One filter of a chain: its name as the file writes it (abbreviations of
// inline images kept) and its DecodeParms dictionary (null when none).
struct FilterStep {
  std::string name;
  QPDFObjectHandle parms;
};

// A stream's bytes as the file holds them, decrypted but not decoded.
// Throws what qpdf throws when it cannot read them.
std::vector<std::uint8_t> RawStreamBytes(QPDFObjectHandle stream);

// /Filter and /DecodeParms of a stream or inline image dictionary (inline
// images may write /F and /DP), in order. /Crypt steps are left out: qpdf
// has decrypted the data already.
std::vector<FilterStep> FilterChain(QPDFObjectHandle dict);

// The chain for a listing: "FlateDecode(Predictor 12, Columns 5) DCTDecode";
// "none" for an unfiltered stream. Filter names are spelled out in full.
std::string DescribeChain(const std::vector<FilterStep>& chain);
// True for the filters whose output is image samples.
bool IsImageFilter(const std::string& full_name);

// What an image filter at the end of a chain says about its samples (a
// JPEG or JPEG 2000 header), which the image dictionary may leave out.
struct SampleLayout {
  std::uint32_t width = 0, height = 0, components = 0, bits = 8;
};

struct DecodedStream {
  bool ok = false;
  std::vector<std::uint8_t> data;   // what the chain produced (also the part before a failure)
  QKRESULT code = 0;                // the failing codec's result code, or a status (Flate: data broke off)
  std::string error;                // why it failed, when ok is false
  std::string failed_filter;        // the filter that failed
  bool unsupported = false;         // a filter this build does not have (JBIG2 until it arrives)
  std::optional<SampleLayout> layout;
};

struct DecodeLimits {
  std::uint64_t max_bytes;  // cap on each filter's output
};

// Runs the chain over raw (decrypted, undecoded) bytes. Image filters at the
// end give samples in PDF order (R, G, B; grey 0 = black) so that the result
// is what a PDF reader sees. Never throws for anything the data or the
// parameters hold.
DecodedStream DecodeChain(const std::vector<std::uint8_t>& raw, const std::vector<FilterStep>& chain,
                          const DecodeLimits& limits);

// A success code that warns (Flate: the data broke off after some output).
inline bool IsWarning(QKRESULT code) { return (static_cast<std::uint32_t>(code) >> 30) == 1; }

// The code as pdfcodec prints it: "0x82050017 corrupt data".
std::string DescribeCode(QKRESULT code);

}  // namespace pdfcodec
