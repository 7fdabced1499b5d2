// Upsampling by replication and interleaving of one row of samples: the
// portable loops and an SSSE3 path for the common 4:2:0 / 4:2:2 layout.
#pragma once

#include <cstdint>

namespace pdfcodecs::jfif {

// out gets Y[x], Cb[x / 2], Cr[x / 2] for x below width.
void InterleaveHalfChroma(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::uint8_t* out,
                          std::uint32_t width);
void InterleaveHalfChromaPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                  std::uint8_t* out, std::uint32_t width);
// Does the pixels up to a multiple of 16 and returns how many it did.
std::uint32_t InterleaveHalfChromaSsse3(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                        std::uint8_t* out, std::uint32_t width);
bool CpuHasSsse3();

}  // namespace pdfcodecs::jfif
