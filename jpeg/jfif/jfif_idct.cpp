/*
 * Dequantises and inverse-transforms one 8x8 block. DequantTable::Build folds the AAN scale
 * factors into each quantisation value. InverseDct chooses the AVX2 or the portable path. The
 * portable path runs the same butterfly Pass over columns, then rows, and fills flat columns and
 * rows without it. Samples come from the shared range-limit table, indexed by the value shifted
 * right by three and masked to ten bits.
 */
#include "jpeg/jfif/jfif_idct.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "jpeg/jfif/jfif_tables.h"

namespace pdfcodecs::jfif {
namespace {

// Products drop their 16 fraction bits.
inline std::int32_t Mul(std::int32_t x, std::int64_t c) { return static_cast<std::int32_t>((x * c) >> 16); }

// Valid 8-bit data stays far inside this; corrupt coefficients are held to
// it so that the two passes cannot overflow 32 bits.
constexpr std::int64_t kInputLimit = 1 << 18;

// One 8-point pass over in[0], in[step], ..., writing out[0..7 * ostep].
template <typename In>
inline void Pass(const In* in, int step, std::int32_t* out, int ostep) {
  // Even part.
  std::int32_t tmp0 = in[0], tmp1 = in[2 * step], tmp2 = in[4 * step], tmp3 = in[6 * step];
  std::int32_t tmp10 = tmp0 + tmp2;
  std::int32_t tmp11 = tmp0 - tmp2;
  std::int32_t tmp13 = tmp1 + tmp3;
  std::int32_t tmp12 = Mul(tmp1 - tmp3, k1_414213562) - tmp13;
  tmp0 = tmp10 + tmp13;
  tmp3 = tmp10 - tmp13;
  tmp1 = tmp11 + tmp12;
  tmp2 = tmp11 - tmp12;
  // Odd part.
  const std::int32_t tmp4 = in[1 * step], tmp5 = in[3 * step], tmp6 = in[5 * step], tmp7 = in[7 * step];
  const std::int32_t z13 = tmp6 + tmp5;
  const std::int32_t z10 = tmp6 - tmp5;
  const std::int32_t z11 = tmp4 + tmp7;
  const std::int32_t z12 = tmp4 - tmp7;
  const std::int32_t o7 = z11 + z13;
  const std::int32_t o11 = Mul(z11 - z13, k1_414213562);
  const std::int32_t z5 = Mul(z10 + z12, k1_847759065);
  const std::int32_t o10 = Mul(z12, k1_082392200) - z5;
  const std::int32_t o12 = Mul(z10, -k2_613125930) + z5;
  const std::int32_t o6 = o12 - o7;
  const std::int32_t o5 = o11 - o6;
  const std::int32_t o4 = o10 + o5;
  out[0 * ostep] = tmp0 + o7;
  out[7 * ostep] = tmp0 - o7;
  out[1 * ostep] = tmp1 + o6;
  out[6 * ostep] = tmp1 - o6;
  out[2 * ostep] = tmp2 + o5;
  out[5 * ostep] = tmp2 - o5;
  out[4 * ostep] = tmp3 + o4;
  out[3 * ostep] = tmp3 - o4;
}

}  // namespace

void DequantTable::Build(const std::uint16_t natural_quant[64]) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      // Two 16.16 scale factors multiply to 32 fraction bits, and the shift brings their product
      // back to 16.16.
      const std::uint64_t scale = (std::uint64_t{kAanScale[row]} * kAanScale[col]) >> 16;
      const std::uint64_t value = natural_quant[row * 8 + col] * scale;
      // 16-bit tables can exceed 32 bits; such data is garbage anyway.
      factor[row * 8 + col] = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
    }
  // The AVX2 path multiplies factors as signed 32-bit lanes, so InverseDct uses it only when this
  // holds.
  below_2_31 = std::all_of(factor, factor + 64, [](std::uint32_t f) { return f < 0x80000000u; });
}

namespace {
std::atomic<bool> g_force_portable{false};

std::int32_t Dequantise(std::int16_t coefficient, std::uint32_t factor) {
  // The shift rounds toward minus infinity. A factor of 0x18000 (1.5) maps 3 to 4 and -3 to -5.
  const std::int64_t v = (std::int64_t{coefficient} * factor) >> 16;
  return static_cast<std::int32_t>(std::clamp(v, -kInputLimit, kInputLimit));
}

// True (and the block written) when only the DC term is set: both passes
// carry a lone DC term through unchanged, so the block is flat.
bool WriteFlatBlock(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                    std::size_t out_stride) {
  // Terms 1..3 are tested one by one and 4..63 as sixteen-bit groups of four read with memcpy. Any
  // set bit means an AC term is present.
  std::uint64_t any = static_cast<std::uint16_t>(coefficients[1]) | static_cast<std::uint16_t>(coefficients[2]) |
                      static_cast<std::uint16_t>(coefficients[3]);
  for (int i = 4; i < 64; i += 4) {
    std::uint64_t four;
    std::memcpy(&four, coefficients + i, sizeof four);
    any |= four;
  }
  if (any) return false;
  // Indexed the same way as the two-pass result, so the flat shortcut gives the bytes a full
  // transform would.
  const std::uint8_t v = Shared().range_limit[(Dequantise(coefficients[0], table.factor[0]) >> 3) & 0x3FF];
  for (int row = 0; row < 8; ++row) std::memset(out + row * out_stride, v, 8);
  return true;
}
}  // namespace

// Relaxed ordering is enough because the flag guards no other data.
void ForcePortableIdct(bool portable) { g_force_portable.store(portable, std::memory_order_relaxed); }

void InverseDct(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                std::size_t out_stride) {
  // A function-local static, so the CPU is probed only on the first call.
  static const bool avx2 = CpuHasAvx2();
  if (avx2 && table.below_2_31 && !g_force_portable.load(std::memory_order_relaxed)) {
    // The flat-block check is made here for AVX2; the portable path makes its own.
    if (!WriteFlatBlock(coefficients, table, out, out_stride)) InverseDctAvx2(coefficients, table, out, out_stride);
  } else {
    InverseDctPortable(coefficients, table, out, out_stride);
  }
}

void InverseDctPortable(const std::int16_t coefficients[64], const DequantTable& table, std::uint8_t* out,
                        std::size_t out_stride) {
  const std::uint8_t* limit = Shared().range_limit;
  if (WriteFlatBlock(coefficients, table, out, out_stride)) return;
  std::int32_t work[64];
  for (int col = 0; col < 8; ++col) {
    const std::int16_t* c = coefficients + col;
    const std::uint32_t* f = table.factor + col;
    if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
      // A column with only its DC term is flat.
      const std::int32_t dc = c[0] ? Dequantise(c[0], f[0]) : 0;
      for (int row = 0; row < 8; ++row) work[row * 8 + col] = dc;
      continue;
    }
    std::int32_t scaled[8];
    for (int row = 0; row < 8; ++row) scaled[row] = Dequantise(c[row * 8], f[row * 8]);
    // Column col lands at work[col], work[col + 8] and so on, so the row pass reads each row
    // contiguously.
    Pass(scaled, 1, work + col, 8);
  }
  for (int row = 0; row < 8; ++row) {
    const std::int32_t* w = work + row * 8;
    std::uint8_t* o = out + row * out_stride;
    // A row whose seven AC values are zero after the column pass is flat, and one limited sample
    // fills it.
    if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
      std::memset(o, limit[(w[0] >> 3) & 0x3FF], 8);
      continue;
    }
    std::int32_t values[8];
    Pass(w, 1, values, 1);
    for (int i = 0; i < 8; ++i) o[i] = limit[(values[i] >> 3) & 0x3FF];
  }
}

}  // namespace pdfcodecs::jfif
