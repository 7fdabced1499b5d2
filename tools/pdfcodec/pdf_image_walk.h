// The images a PDF's pages show: image XObjects and inline images of the
// page contents, of the form XObjects and tiling patterns they use (at any
// depth), and of Type 3 glyph procedures.
#pragma once

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfcodec {

struct ImageUse {
  int page = 0;                   // 1-based, of the first page that shows it
  QPDFObjectHandle stream;        // an image XObject; null for an inline image
  QPDFObjectHandle dict;          // the XObject's dictionary or the inline image's
  QPDFObjectHandle resources;     // for an inline image's named colour space
  std::string inline_data;        // an inline image's bytes
  int inline_number = 0;          // 1-based on its page
};

// Every image once, in page order; an XObject shown on several pages is
// listed for the first. Content that qpdf cannot parse is skipped, with a
// message in *problems when given.
std::vector<ImageUse> FindImages(QPDF& pdf, std::vector<std::string>* problems = nullptr);

}  // namespace pdfcodec
