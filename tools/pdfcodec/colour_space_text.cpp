/*
 * Formats colour spaces as "name (value)". A JPEG_COLOR_SPACE is named directly; a
 * DJFIFDecoder::JColorSpace is first mapped to the matching JPEG_COLOR_SPACE only to choose the
 * name, while its own number goes in the parentheses.
 */
#include "colour_space_text.h"

namespace pdfcodec {
namespace {

// Every value not listed, JPEG_CS_UNKNOWN included, is named "unknown".
const char* Name(JPEG_COLOR_SPACE space) {
  switch (space) {
    case JPEG_CS_GRAYSCALE: return "grayscale";
    case JPEG_CS_RGB: return "RGB";
    case JPEG_CS_YCBCR: return "YCbCr";
    case JPEG_CS_CMYK: return "CMYK";
    case JPEG_CS_YCCK: return "YCCK";
    default: return "unknown";
  }
}

// Values without a counterpart map to JPEG_CS_UNKNOWN and so are named "unknown".
JPEG_COLOR_SPACE SameSpace(DJFIFDecoder::JColorSpace space) {
  switch (space) {
    case DJFIFDecoder::kGray: return JPEG_CS_GRAYSCALE;
    case DJFIFDecoder::kYCbCr: return JPEG_CS_YCBCR;
    case DJFIFDecoder::kYCCK: return JPEG_CS_YCCK;
    case DJFIFDecoder::kRGB: return JPEG_CS_RGB;
    case DJFIFDecoder::kCMYK: return JPEG_CS_CMYK;
    default: return JPEG_CS_UNKNOWN;
  }
}

std::string Text(const char* name, int value) { return std::string(name) + " (" + std::to_string(value) + ")"; }

}  // namespace

std::string ColourSpaceText(JPEG_COLOR_SPACE space) { return Text(Name(space), static_cast<int>(space)); }

std::string ColourSpaceText(DJFIFDecoder::JColorSpace space) {
  return Text(Name(SameSpace(space)), static_cast<int>(space));
}

}  // namespace pdfcodec
