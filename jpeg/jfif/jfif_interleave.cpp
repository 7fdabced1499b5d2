#include "jpeg/jfif/jfif_interleave.h"

#include <cstddef>

namespace pdfcodecs::jfif {

// Writes one Y, Cb, Cr triple per pixel and repeats each chroma sample over two pixels. The
// dispatcher lets the SSSE3 routine cover the leading multiple of 16 pixels when the CPU supports
// it. The portable loop then finishes the row.
void InterleaveHalfChromaPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                  std::uint8_t* out, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, out += 3) {
    out[0] = y[x];
    out[1] = cb[x >> 1];
    out[2] = cr[x >> 1];
  }
}

void InterleaveHalfChroma(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                          std::uint32_t width) {
  // The CPU check runs once and is reused by every later row.
  static const bool ssse3 = CpuHasSsse3();
  const std::uint32_t done = ssse3 ? InterleaveHalfChromaSsse3(y, cb, cr, out, width) : 0;
  // The tail (the whole row without SSSE3); done is even, so chroma stays x / 2.
  InterleaveHalfChromaPortable(y + done, cb + done / 2, cr + done / 2, out + 3 * std::size_t{done}, width - done);
}

}  // namespace pdfcodecs::jfif
