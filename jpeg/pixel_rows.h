// In-place rewrites of decoded byte rows for the hooks' channel orders.
#pragma once

#include <cstdint>

namespace pdfcodecs::jpeg {

// R, G, B -> B, G, R for each of `pixels` 3-byte pixels.
void SwapRedAndBlue(unsigned char* row, std::uint32_t pixels);

// C, M, Y, K -> three bytes C*K/255, M*K/255, Y*K/255 per pixel (truncating),
// packed to the front of the row.
void CmykToRgb(unsigned char* row, std::uint32_t pixels);

}  // namespace pdfcodecs::jpeg
