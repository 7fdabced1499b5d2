// In-place rewrite of decoded CMYK rows into RGB for the hooks.
#pragma once

#include <cstdint>

namespace pdfcodecs::jpeg {

// C, M, Y, K -> three bytes C*K/255, M*K/255, Y*K/255 per pixel (truncating),
// packed to the front of the row.
void CmykToRgb(unsigned char* row, std::uint32_t pixels);

}  // namespace pdfcodecs::jpeg
