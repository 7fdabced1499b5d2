// What the `pdf` subcommands share: the options, opening a file through
// qpdf, and an image's samples decoded with its alpha channel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "invocation.h"
#include "pdf_image.h"
#include "pdf_stream_decoding.h"

namespace pdfcodec {

struct PdfOptions {
  std::string password;
  DecodeLimits limits{kDefaultMaxDecoded};

  static constexpr std::uint64_t kDefaultMaxDecoded = 256u << 20;
};

// --password and --max-decoded; also checks that no other option but the
// subcommand's own (`extra`) was given.
PdfOptions ReadPdfOptions(const Invocation& inv, const std::vector<std::string>& extra);

// Opens a file with qpdf, which recovers what it can of a damaged one (its
// warnings are kept, not printed). Throws std::runtime_error with qpdf's
// message when the file cannot be opened (or the password is wrong).
std::unique_ptr<QPDF> OpenPdf(const std::string& path, const PdfOptions& options);

// "12 0"
std::string ObjectName(QPDFObjectHandle object);

struct DecodedImage {
  DecodedStream decoded;
  std::optional<ImageInfo> info;    // none: the dictionary is not a usable image
  std::optional<AlphaPlane> alpha;  // its /SMask, when that decodes at the image's size
};

// Decodes an image's data (an XObject's raw stream bytes or an inline
// image's) and its soft mask.
DecodedImage DecodeImage(const std::vector<std::uint8_t>& raw, QPDFObjectHandle dict, QPDFObjectHandle resources,
                         const DecodeLimits& limits);

}  // namespace pdfcodec
