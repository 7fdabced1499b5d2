// The inverse DCT of jfif_idct.cpp with AVX2: the same integer operations
// on eight columns (then eight rows) at once, so every output byte equals
// the portable transform's. Chosen at run time by InverseDct.
#include "jpeg/jfif/jfif_idct.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace pdfcodecs::jfif {
namespace {

#define PDFC_AVX2 __attribute__((target("avx2")))

// (x * c) >> 16 per lane, as the portable Mul: the 64-bit products' bits
// 16..47 are the 32-bit results.
PDFC_AVX2 inline __m256i MulQ16(__m256i x, __m256i c_even, __m256i c_odd) {
  const __m256i even = _mm256_mul_epi32(x, c_even);
  const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(x, 32), c_odd);
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 16), _mm256_slli_epi64(odd, 16), 0xAA);
}

PDFC_AVX2 inline __m256i MulConst(__m256i x, int c) {
  const __m256i k = _mm256_set1_epi32(c);
  return MulQ16(x, k, k);
}

// One 8-point pass on eight lanes at once: v[0..7] in, v[0..7] out.
PDFC_AVX2 inline void Pass(__m256i v[8]) {
  __m256i tmp0 = v[0], tmp1 = v[2], tmp2 = v[4], tmp3 = v[6];
  const __m256i tmp10 = _mm256_add_epi32(tmp0, tmp2);
  const __m256i tmp11 = _mm256_sub_epi32(tmp0, tmp2);
  const __m256i tmp13 = _mm256_add_epi32(tmp1, tmp3);
  const __m256i tmp12 = _mm256_sub_epi32(MulConst(_mm256_sub_epi32(tmp1, tmp3), k1_414213562), tmp13);
  tmp0 = _mm256_add_epi32(tmp10, tmp13);
  tmp3 = _mm256_sub_epi32(tmp10, tmp13);
  tmp1 = _mm256_add_epi32(tmp11, tmp12);
  tmp2 = _mm256_sub_epi32(tmp11, tmp12);
  const __m256i tmp4 = v[1], tmp5 = v[3], tmp6 = v[5], tmp7 = v[7];
  const __m256i z13 = _mm256_add_epi32(tmp6, tmp5);
  const __m256i z10 = _mm256_sub_epi32(tmp6, tmp5);
  const __m256i z11 = _mm256_add_epi32(tmp4, tmp7);
  const __m256i z12 = _mm256_sub_epi32(tmp4, tmp7);
  const __m256i o7 = _mm256_add_epi32(z11, z13);
  const __m256i o11 = MulConst(_mm256_sub_epi32(z11, z13), k1_414213562);
  const __m256i z5 = MulConst(_mm256_add_epi32(z10, z12), k1_847759065);
  const __m256i o10 = _mm256_sub_epi32(MulConst(z12, k1_082392200), z5);
  const __m256i o12 = _mm256_add_epi32(MulConst(z10, -k2_613125930), z5);
  const __m256i o6 = _mm256_sub_epi32(o12, o7);
  const __m256i o5 = _mm256_sub_epi32(o11, o6);
  const __m256i o4 = _mm256_add_epi32(o10, o5);
  v[0] = _mm256_add_epi32(tmp0, o7);
  v[7] = _mm256_sub_epi32(tmp0, o7);
  v[1] = _mm256_add_epi32(tmp1, o6);
  v[6] = _mm256_sub_epi32(tmp1, o6);
  v[2] = _mm256_add_epi32(tmp2, o5);
  v[5] = _mm256_sub_epi32(tmp2, o5);
  v[4] = _mm256_add_epi32(tmp3, o4);
  v[3] = _mm256_sub_epi32(tmp3, o4);
}

PDFC_AVX2 inline void Transpose(__m256i r[8]) {
  __m256i t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
    t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
}

}  // namespace

PDFC_AVX2 void InverseDctAvx2(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                              std::size_t out_stride) {
  // Dequantise: products below 2^46 (factors below 2^31), so the 32-bit
  // results are exact before the clamp.
  const __m256i limit = _mm256_set1_epi32(1 << 18);
  const __m256i neg_limit = _mm256_set1_epi32(-(1 << 18));
  __m256i v[8];
  for (int row = 0; row < 8; ++row) {
    const __m256i c = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + row * 8)));
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.factor + row * 8));
    const __m256i product = MulQ16(c, f, _mm256_srli_epi64(f, 32));
    v[row] = _mm256_max_epi32(_mm256_min_epi32(product, limit), neg_limit);
  }
  Pass(v);  // columns: lane = column
  Transpose(v);
  Pass(v);  // rows: lane = row
  Transpose(v);
  // (x >> 3) & 0x3FF through the range-limit table, computed: the index
  // plus 128 (mod 1024) is the sample below 256, 255 up to 639, 0 above.
  const __m256i mask = _mm256_set1_epi32(0x3FF);
  const __m256i bias = _mm256_set1_epi32(128);
  const __m256i max = _mm256_set1_epi32(255);
  const __m256i wrap = _mm256_set1_epi32(639);
  for (int row = 0; row < 8; ++row) {
    const __m256i t = _mm256_and_si256(_mm256_add_epi32(_mm256_srai_epi32(v[row], 3), bias), mask);
    const __m256i s = _mm256_andnot_si256(_mm256_cmpgt_epi32(t, wrap), _mm256_min_epi32(t, max));
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + row * out_stride), _mm_packus_epi16(words, words));
  }
}

bool CpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace pdfcodecs::jfif

#else

namespace pdfcodecs::jfif {
void InverseDctAvx2(const std::int16_t[64], const DequantTable&, std::uint8_t*, std::size_t) {}
bool CpuHasAvx2() { return false; }
}  // namespace pdfcodecs::jfif

#endif
