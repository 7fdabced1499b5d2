// How the info commands name a colour space, the same for every family:
// "RGB (2)", the name and then the value the decoder reported.
#pragma once

#include <string>

#include "pdfcodecs/jpeg/jfif_decoder.h"
#include "pdfcodecs/jpeg/jpeg_color_space.h"

namespace pdfcodec {

std::string ColourSpaceText(JPEG_COLOR_SPACE space);
// The library's own JFIF decoder numbers its colour spaces differently; the
// names are the same, the value is its own.
std::string ColourSpaceText(DJFIFDecoder::JColorSpace space);

}  // namespace pdfcodec
