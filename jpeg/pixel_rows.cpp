#include "jpeg/pixel_rows.h"

namespace pdfcodecs::jpeg {

void CmykToRgb(unsigned char* row, std::uint32_t pixels) {
  const unsigned char* in = row;
  unsigned char* out = row;  // never ahead of in, so in place is safe
  for (std::uint32_t i = 0; i < pixels; ++i, in += 4, out += 3) {
    const unsigned k = in[3];
    const unsigned char c = static_cast<unsigned char>(in[0] * k / 255);
    const unsigned char m = static_cast<unsigned char>(in[1] * k / 255);
    const unsigned char y = static_cast<unsigned char>(in[2] * k / 255);
    out[0] = c;
    out[1] = m;
    out[2] = y;
  }
}

}  // namespace pdfcodecs::jpeg
