/*
 * Holds the groundwork the pdf subcommands share: reading their common options, opening a file
 * through qpdf, naming objects, and decoding an image together with its soft mask. DecodeImage
 * runs the image's filter chain and describes the image from its dictionary and resources. It then
 * lets the codec's reported layout correct that description and caps the PNM size. Only after
 * those steps does it try the /SMask as an alpha plane.
 */
#include "pdf_document.h"

#include <exception>
#include <limits>

namespace pdfcodec {

PdfOptions ReadPdfOptions(const Invocation& inv, const std::vector<std::string>& extra) {
  std::vector<std::string> allowed = {"password", "max-decoded"};
  allowed.insert(allowed.end(), extra.begin(), extra.end());
  inv.CheckOptions(allowed);
  PdfOptions options;
  // An absent --password becomes an empty string, which is passed to qpdf as the password.
  options.password = inv.Text("password").value_or("");
  // The minimum of 1 rules out a zero cap, and casting after the range check means no negative
  // value can reach max_bytes. The default 256u << 20 is 268435456 bytes.
  options.limits.max_bytes = static_cast<std::uint64_t>(
      inv.Integer("max-decoded", 1, std::numeric_limits<std::int64_t>::max())
          .value_or(static_cast<std::int64_t>(PdfOptions::kDefaultMaxDecoded)));
  return options;
}

std::unique_ptr<QPDF> OpenPdf(const std::string& path, const PdfOptions& options) {
  auto pdf = std::make_unique<QPDF>();
  // Warning output is suppressed, but RunPdfCheck still reads the count through numWarnings.
  pdf->setSuppressWarnings(true);
  try {
    pdf->processFile(path.c_str(), options.password.c_str());
  } catch (const std::exception& e) {
    // Rethrows as std::runtime_error with qpdf's message only, so callers need to catch just that
    // one type.
    throw std::runtime_error(e.what());
  }
  return pdf;
}

std::string ObjectName(QPDFObjectHandle object) {
  return std::to_string(object.getObjectID()) + " " + std::to_string(object.getGeneration());
}

DecodedImage DecodeImage(const std::vector<std::uint8_t>& raw, QPDFObjectHandle dict, QPDFObjectHandle resources,
                         const DecodeLimits& limits) {
  DecodedImage image;
  image.decoded = DecodeChain(raw, FilterChain(dict), limits);
  image.info = DescribeImage(dict, resources);
  if (image.info && image.decoded.layout) ApplyCodecLayout(*image.info, *image.decoded.layout);
  // The rows written are bounded like decoded data: a few bytes of data
  // may claim a huge image, which would be written out padded.
  if (image.info && image.decoded.ok && PnmRowBytes(*image.info, true) > limits.max_bytes) {
    image.decoded.ok = false;
    image.decoded.error = "the image is " + std::to_string(PnmRowBytes(*image.info, true)) +
                          " bytes as a PNM file, more than " + std::to_string(limits.max_bytes) +
                          " (--max-decoded raises the cap)";
    return image;
  }
  QPDFObjectHandle smask = dict.getKey("/SMask");
  // The soft mask is tried only when the image itself could be described.
  if (!image.info || !smask.isStream()) return image;
  try {
    std::optional<ImageInfo> info = DescribeImage(smask.getDict());
    DecodedStream decoded = DecodeChain(RawStreamBytes(smask), FilterChain(smask.getDict()), limits);
    if (info && decoded.layout) ApplyCodecLayout(*info, *decoded.layout);
    // Alpha is kept only for a single-component, non-indexed mask of exactly the image's width and
    // height. Any other mask is dropped, and the image still counts as decoded.
    if (info && decoded.ok && info->components == 1 && !info->indexed && info->width == image.info->width &&
        info->height == image.info->height)
      image.alpha = AlphaPlane{*info, std::move(decoded.data)};
  } catch (const std::exception&) {
    // An unreadable soft mask leaves the image without alpha.
  }
  return image;
}

}  // namespace pdfcodec
