// The inverse DCT of the JFIF decoder: the Arai-Agui-Nakajima fast integer
// algorithm on coefficients scaled by the AAN factors at dequantisation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::jfif {

// 16.16 constants of the AAN butterflies, shared by both paths.
inline constexpr std::int32_t k1_414213562 = 0x16A0A;
inline constexpr std::int32_t k1_847759065 = 0x1D907;
inline constexpr std::int32_t k1_082392200 = 0x11518;
inline constexpr std::int32_t k2_613125930 = 0x29CF6;

// Per natural position: quantisation value x s(row) x s(column), the AAN
// factors in 16.16 fixed point.
struct DequantTable {
  std::uint32_t factor[64];
  bool below_2_31;  // every factor fits a signed 32-bit lane (always for 8-bit tables)
  void Build(const std::uint16_t natural_quant[64]);
};

// Transforms one block of quantised coefficients (natural order) into 8 x 8
// samples at out, rows out_stride bytes apart, with the AVX2 path when the
// CPU has it (unless forced portable) and the portable one otherwise; both
// give the same bytes.
void InverseDct(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                std::size_t out_stride);
void InverseDctPortable(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                        std::size_t out_stride);
void InverseDctAvx2(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                    std::size_t out_stride);
bool CpuHasAvx2();
// For tests and benchmarks: use the portable path even where AVX2 exists.
void ForcePortableIdct(bool portable);

}  // namespace pdfcodecs::jfif
