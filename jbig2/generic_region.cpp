// One loop serves decoding and encoding, every template and both context
// paths. The fixed pixels of the context come from three registers: the
// current row's last decisions, and 32-bit windows over the two rows
// above, shifted on by a byte once per 8 pixels. With
// the AT pixels at their nominal places they fall inside those windows;
// elsewhere (or with USESKIP) they are read from the bitmap per pixel.
#include "jbig2/generic_region.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "jbig2/arith_coder.h"
#include "jbig2/context_array.h"
#include "jbig2/jbig2_new.h"
#include "pdfcodecs/fax/ccitt_codec.h"

namespace {

// Context layout of a template (T.88 6.2.5.3): the current row's pixels
// x-1.. in the low bits, then the row above from its rightmost pixel
// leftwards, then the row two above likewise.
struct TemplateShape {
  std::uint32_t current_mask;  // decisions of the current row
  unsigned row1_right;         // rightmost pixel of row y-1 is x + row1_right
  std::uint32_t row1_mask;
  unsigned row1_shift;  // where row y-1's bits start in the context
  unsigned row2_right;
  std::uint32_t row2_mask;  // 0: no row y-2
  unsigned row2_shift;
  std::uint16_t sltp;  // TPGDON's context
  unsigned at_count;
  unsigned at_bit[4];  // context bit of each AT pixel
  std::int16_t nominal_at[8];
};

constexpr TemplateShape kShapes[4] = {
    {0xF, 3, 0x7F, 4, 2, 0x1F, 11, 0x9B25, 4, {4, 10, 11, 15}, {3, -1, -3, -1, 2, -2, -2, -2}},
    {0x7, 3, 0x3F, 3, 2, 0x0F, 9, 0x0795, 1, {3, 0, 0, 0}, {3, -1, 0, 0, 0, 0, 0, 0}},
    {0x3, 2, 0x1F, 2, 1, 0x07, 7, 0x00E5, 1, {2, 0, 0, 0}, {2, -1, 0, 0, 0, 0, 0, 0}},
    {0xF, 2, 0x3F, 4, 0, 0x00, 0, 0x0195, 1, {4, 0, 0, 0}, {2, -1, 0, 0, 0, 0, 0, 0}},
};

bool AtIsNominal(const Jbig2GenericParams& p) {
  const TemplateShape& s = kShapes[p.gb_template & 3];
  return std::equal(p.at, p.at + 2 * s.at_count, s.nominal_at);
}

// Decoding: decide and store. Encoding: code the pixel already there.
// The coder is held by value and the loop works on its own copy: its
// registers then stay in CPU registers, where through a pointer every
// context byte stored would force them to be reloaded (byte stores may
// alias anything).
struct DecodeStep {
  Jbig2ArithCoder coder;
  int operator()(std::uint8_t& cx, int) { return coder.Decode(cx); }
  static constexpr bool kWrites = true;
};
struct EncodeStep {
  Jbig2ArithCoder coder;
  int operator()(std::uint8_t& cx, int pixel) {
    coder.Encode(cx, pixel);
    return pixel;
  }
  static constexpr bool kWrites = false;
};

// The AT pixel (dx, dy) of pixel x on row y; current = the row's decisions
// so far (bit 0 = pixel x-1).
inline int AtPixel(const DJBig2Image& image, std::int64_t x, std::uint32_t y, int dx, int dy, std::uint32_t current) {
  if (dy > 0 || (dy == 0 && dx >= 0)) return 0;  // not yet known: white
  if (dy == 0 && dx >= -16) return x + dx < 0 ? 0 : static_cast<int>((current >> (-dx - 1)) & 1);
  return image.GetPixel(x + dx, static_cast<std::int64_t>(y) + dy);
}

// Returns the step, whose coder the encoder still has to flush.
template <bool kNominal, unsigned kTemplate, class Step>
Step RunGeneric(const Jbig2GenericParams& p, DJBig2Image& image, std::uint8_t* contexts, Step step) {
  constexpr TemplateShape s = kShapes[kTemplate];
  const std::uint32_t width = image.width, packed = image.PackedRowBytes();
  std::uint32_t at_mask = 0;
  for (unsigned i = 0; i < s.at_count; ++i) at_mask |= 1u << s.at_bit[i];
  const std::uint32_t fixed_mask = kNominal ? 0xFFFFFFFFu : ~at_mask;
  // Bits right of the width read as white (an encoder's source may hold
  // anything there).
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  auto load = [&](const std::uint8_t* r, std::uint32_t i) -> std::uint32_t {
    if (!r || i >= packed) return 0;
    return i + 1 == packed ? r[i] & last_mask : r[i];
  };
  int ltp = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* row = image.Row(y);
    if (p.tpgdon) {
      int bit = 0;
      if constexpr (!Step::kWrites) {
        // A row is typical when it repeats the row above (the first: white).
        bool same = true;
        if (y > 0)
          same = image.RowsEqual(y, image, y - 1);
        else
          for (std::uint32_t i = 0; i < packed && same; ++i) same = load(row, i) == 0;
        bit = (same ? 1 : 0) ^ ltp;
      }
      ltp ^= step(contexts[s.sltp], bit);
      if (ltp) {
        if constexpr (Step::kWrites) {
          if (y == 0)
            std::memset(row, 0, packed);
          else
            std::memcpy(row, image.Row(y - 1), packed);
        }
        continue;
      }
    }
    const std::uint8_t* above1 = y >= 1 ? image.Row(y - 1) : nullptr;
    const std::uint8_t* above2 = y >= 2 && s.row2_mask ? image.Row(y - 2) : nullptr;
    // Windows over the rows above: previous, current and the next two
    // bytes; pixel 8 * bx + j sits at bit 23 - j.
    std::uint32_t w1 = load(above1, 0) << 16 | load(above1, 1) << 8 | load(above1, 2);
    std::uint32_t w2 = load(above2, 0) << 16 | load(above2, 1) << 8 | load(above2, 2);
    // The fixed pixels of the rows above for pixel k of the byte.
    auto above = [&](unsigned k) -> std::uint32_t {
      return (((w1 >> (23 - k - s.row1_right)) & s.row1_mask) << s.row1_shift) |
             (((w2 >> (23 - k - s.row2_right)) & s.row2_mask) << s.row2_shift);
    };
    std::uint32_t current = 0;
    for (std::uint32_t bx = 0; bx < packed; ++bx) {
      const unsigned count = width - bx * 8 < 8 ? width - bx * 8 : 8;
      const unsigned source_byte = Step::kWrites ? 0 : row[bx];
      unsigned out = 0;
      if constexpr (kNominal && Step::kWrites) {
        // White surroundings: every pixel of the byte is in context 0 as
        // long as it decodes white, so when context 0's MPS is white and
        // eight MPS decisions need no renormalisation, the byte is white.
        // Most of a text page goes this way.
        if (count == 8 && (current & s.current_mask) == 0 && (w1 | w2) == 0 && contexts[0] < 0x80 &&
            step.coder.DecodeMpsRun(contexts[0], 8)) {
          current <<= 8;
          row[bx] = 0;
          w1 = (w1 << 8) | load(above1, bx + 3);
          w2 = (w2 << 8) | load(above2, bx + 3);
          continue;
        }
        // Black surroundings likewise, in the context of all ones: the
        // inside of solid areas, and the planes of halftone gray values.
        // The byte's pixels see the rows above from 3 left of its first to
        // 3 right of its last pixel (bits 26 to 13 of the windows).
        constexpr std::uint32_t kAllBlack =
            s.current_mask | s.row1_mask << s.row1_shift | s.row2_mask << s.row2_shift;
        constexpr std::uint32_t kSeen = 0x07FFE000;
        if (count == 8 && (current & s.current_mask) == s.current_mask && (w1 & kSeen) == kSeen &&
            (s.row2_mask == 0 || (w2 & kSeen) == kSeen) && contexts[kAllBlack] >= 0x80 &&
            step.coder.DecodeMpsRun(contexts[kAllBlack], 8)) {
          current = current << 8 | 0xFF;
          row[bx] = 0xFF;
          w1 = (w1 << 8) | load(above1, bx + 3);
          w2 = (w2 << 8) | load(above2, bx + 3);
          continue;
        }
      }
      if constexpr (kNominal && !Step::kWrites) {
        // The encoder's side of the same shortcut: a white byte in white
        // surroundings is eight MPS decisions in context 0.
        if (count == 8 && source_byte == 0 && (current & s.current_mask) == 0 && (w1 | w2) == 0 &&
            contexts[0] < 0x80 && step.coder.EncodeMpsRun(contexts[0], 8)) {
          current <<= 8;
          w1 = (w1 << 8) | load(above1, bx + 3);
          w2 = (w2 << 8) | load(above2, bx + 3);
          continue;
        }
      }
#pragma GCC unroll 8
      for (unsigned k = 0; k < 8; ++k) {
        if (k >= count) break;
        std::uint32_t context = (current & s.current_mask) | above(k);
        if constexpr (!kNominal) {
          const std::int64_t x = static_cast<std::int64_t>(bx) * 8 + k;
          context &= fixed_mask;
          for (unsigned i = 0; i < s.at_count; ++i)
            context |= static_cast<std::uint32_t>(AtPixel(image, x, y, p.at[2 * i], p.at[2 * i + 1], current))
                       << s.at_bit[i];
          if (p.use_skip && p.skip && p.skip->GetPixel(x, y)) {
            current <<= 1;
            continue;  // not coded, white
          }
        }
        const int pixel = step(contexts[context], static_cast<int>(source_byte >> (7 - k)) & 1);
        current = (current << 1) | static_cast<std::uint32_t>(pixel);
        out |= static_cast<unsigned>(pixel) << (7 - k);
      }
      if constexpr (Step::kWrites) row[bx] = static_cast<std::uint8_t>(out);
      w1 = (w1 << 8) | load(above1, bx + 3);
      w2 = (w2 << 8) | load(above2, bx + 3);
    }
  }
  return step;
}

template <bool kNominal, class Step>
Step RunTemplate(const Jbig2GenericParams& p, DJBig2Image& image, std::uint8_t* contexts, Step step) {
  switch (p.gb_template & 3) {
    case 0:
      return RunGeneric<kNominal, 0>(p, image, contexts, step);
    case 1:
      return RunGeneric<kNominal, 1>(p, image, contexts, step);
    case 2:
      return RunGeneric<kNominal, 2>(p, image, contexts, step);
    default:
      return RunGeneric<kNominal, 3>(p, image, contexts, step);
  }
}

template <class Step>
Step RunGenericPath(const Jbig2GenericParams& p, DJBig2Image& image, std::uint8_t* contexts, Step step) {
  if (AtIsNominal(p) && !p.use_skip) return RunTemplate<true>(p, image, contexts, step);
  return RunTemplate<false>(p, image, contexts, step);
}

}  // namespace

void SetNominalAt(Jbig2GenericParams& params) {
  const auto& nominal = kShapes[params.gb_template & 3].nominal_at;
  std::copy(std::begin(nominal), std::end(nominal), params.at);
}

std::size_t GenericContextSize(std::uint8_t gb_template) {
  static constexpr std::size_t kSizes[4] = {65536, 8192, 1024, 1024};
  return kSizes[gb_template & 3];
}

int DecodeGenericArith(const Jbig2GenericParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                       DJBig2Image& target) {
  if (!contexts || !target.data) return -1;
  DecodeStep step{coder};
  coder = RunGenericPath(params, target, contexts, step).coder;
  return 0;
}

int DecodeGenericArith(const Jbig2GenericParams& params, const std::uint8_t* data, std::size_t length,
                       DJBig2Image& target) {
  Jbig2ContextArray contexts(GenericContextSize(params.gb_template));
  Jbig2ArithCoder coder;
  coder.InitDecoder(data, length);
  return DecodeGenericArith(params, coder, contexts.Bytes(), target);
}

// MMR is T.6 coding without end-of-line codes or row alignment: the fax
// codec in row mode with K < 0, no EOL search and black as 1 (flags
// 0x2C40), one Decode call per row.
int DecodeGenericMmr(const Jbig2GenericParams&, const std::uint8_t* data, std::size_t length, DJBig2Image& target) {
  if (!target.data) return -1;
  // Rows the data does not reach stay white rather than undefined.
  target.Clear(0);
  std::unique_ptr<QKCCITTCodec> codec(Jbig2New<QKCCITTCodec>());
  if (!codec || !codec->Allocated()) return -1;
  codec->SetFlags(kCcittRowMode | kCcittNoEolSearch | kCcittTwoDimensional | kCcittBlackIs1, 0xFFFFFFFFu);
  if (codec->SetSize(target.width, target.height) != 0x02050000u || codec->PreDecode() != 0x02050000u) return -1;
  // The codec only reads its source; the cast is for its buffer interface.
  codec->SetSrcBuffer(const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(length));
  const std::uint32_t packed = target.PackedRowBytes();
  const auto last_mask = static_cast<std::uint8_t>(0xFF << ((8 - target.width % 8) % 8));
  for (std::uint32_t y = 0; y < target.height; ++y) {
    std::uint8_t* row = target.Row(y);
    codec->SetDstBuffer(row, target.stride);
    if (codec->Decode() != QKCCITTCodec::kRowDone) break;  // the data ended or broke
    row[packed - 1] &= last_mask;
  }
  return 0;
}

int DecodeGenericBitmap(const Jbig2GenericParams& params, const std::uint8_t* data, std::size_t length,
                        DJBig2Image& target) {
  return params.mmr ? DecodeGenericMmr(params, data, length, target) : DecodeGenericArith(params, data, length, target);
}

int EncodeGenericArith(const Jbig2GenericParams& params, const DJBig2Image& source, Jbig2ArithCoder& coder,
                       std::uint8_t* contexts) {
  if (params.mmr || !source.data || !contexts) return -1;
  EncodeStep step{coder};
  // The loop only reads the image when encoding.
  coder = RunGenericPath(params, const_cast<DJBig2Image&>(source), contexts, step).coder;
  return 0;
}

int EncodeGenericArith(const Jbig2GenericParams& params, const DJBig2Image& source, Jbig2ByteBuffer& out) {
  Jbig2ContextArray contexts(GenericContextSize(params.gb_template));
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  const int result = EncodeGenericArith(params, source, coder, contexts.Bytes());
  if (result == 0) coder.Flush();
  return result;
}
