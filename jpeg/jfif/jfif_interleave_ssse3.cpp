// Interleaving of 4:2:0 / 4:2:2 rows (Y at full width, Cb and Cr at half
// width, each chroma sample repeated twice) with SSSE3 byte shuffles: the
// same bytes as the portable loop, sixteen pixels at a time.
#include "jpeg/jfif/jfif_interleave.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <array>

namespace pdfcodecs::jfif {
namespace {

// Shuffle controls for output bytes 16c..16c+15: pixel p = o / 3 takes Y[p]
// (o % 3 == 0) or chroma sample p / 2 from the Cb|Cr register; 0x80 = zero.
constexpr std::array<std::array<std::uint8_t, 16>, 6> MakeMasks() {
  std::array<std::array<std::uint8_t, 16>, 6> m{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 16; ++i) {
      const int o = 16 * c + i, p = o / 3, k = o % 3;
      m[2 * c][i] = static_cast<std::uint8_t>(k == 0 ? p : 0x80);
      m[2 * c + 1][i] = static_cast<std::uint8_t>(k == 1 ? p / 2 : k == 2 ? 8 + p / 2 : 0x80);
    }
  return m;
}
alignas(16) constexpr auto kMasks = MakeMasks();

}  // namespace

__attribute__((target("ssse3"))) std::uint32_t InterleaveHalfChromaSsse3(const std::uint8_t* y,
                                                                          const std::uint8_t* cb,
                                                                          const std::uint8_t* cr, std::uint8_t* out,
                                                                          std::uint32_t width) {
  std::uint32_t x = 0;
  for (; x + 16 <= width; x += 16, out += 48) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
    const __m128i chroma = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)));
    for (int c = 0; c < 3; ++c) {
      const __m128i from_luma =
          _mm_shuffle_epi8(luma, _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks[2 * c].data())));
      const __m128i from_chroma =
          _mm_shuffle_epi8(chroma, _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks[2 * c + 1].data())));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * c), _mm_or_si128(from_luma, from_chroma));
    }
  }
  return x;
}

bool CpuHasSsse3() { return __builtin_cpu_supports("ssse3"); }

}  // namespace pdfcodecs::jfif

#else

namespace pdfcodecs::jfif {
std::uint32_t InterleaveHalfChromaSsse3(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                        std::uint32_t) {
  return 0;
}
bool CpuHasSsse3() { return false; }
}  // namespace pdfcodecs::jfif

#endif
