// The generic region procedures (T.88 6.2): arithmetic decoding and
// encoding over one template loop, and MMR decoding through the fax codec.
// Other region kinds call DecodeGenericBitmap with their own parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jbig2/arith_coder.h"
#include "jbig2/byte_buffer.h"
#include "pdfcodecs/jbig2/jbig2_image.h"

struct Jbig2GenericParams {
  bool mmr = false;
  std::uint8_t gb_template = 0;  // 0..3
  bool tpgdon = false;
  bool use_skip = false;
  // With use_skip, pixels whose skip bit is 1 are not coded and decode as 0
  // (an encoder's source must hold them as 0 too: they are context).
  const DJBig2Image* skip = nullptr;
  // (x, y) pairs; templates 1-3 use the first. Wider than the bytes a
  // segment codes them in: a pattern dictionary's first one is -HDPW.
  std::int16_t at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
};

// The AT pixels each template starts from.
void SetNominalAt(Jbig2GenericParams& params);

// Bytes of context array the arithmetic procedure needs for a template.
std::size_t GenericContextSize(std::uint8_t gb_template);

class Jbig2ArithCoder;

// Decodes into target (allocated by the caller at the region's size) with
// the caller's coder and context array (sized by GenericContextSize), both
// left as the bitmap leaves them: dictionaries and halftone planes decode
// many bitmaps in one code stream. 0, or -1 without contexts or target.
int DecodeGenericArith(const Jbig2GenericParams& params, Jbig2ArithCoder& coder, std::uint8_t* contexts,
                       DJBig2Image& target);
// The same over a fresh coder on [data, data + length) and fresh contexts;
// 0, or -1 when memory runs out.
int DecodeGenericArith(const Jbig2GenericParams& params, const std::uint8_t* data, std::size_t length,
                       DJBig2Image& target);
int DecodeGenericMmr(const Jbig2GenericParams& params, const std::uint8_t* data, std::size_t length,
                     DJBig2Image& target);
// Chooses by params.mmr.
int DecodeGenericBitmap(const Jbig2GenericParams& params, const std::uint8_t* data, std::size_t length,
                        DJBig2Image& target);

// Codes source on the caller's started encoder with the caller's
// contexts (the inverse of the decoding overload above); no flush.
int EncodeGenericArith(const Jbig2GenericParams& params, const DJBig2Image& source, Jbig2ArithCoder& coder,
                       std::uint8_t* contexts);
// Codes source and appends the code bytes (ending in the 0xFF 0xAC marker)
// to out; 0, or -1 when memory runs out or MMR is asked for.
int EncodeGenericArith(const Jbig2GenericParams& params, const DJBig2Image& source, Jbig2ByteBuffer& out);
