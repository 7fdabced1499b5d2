// The integer and symbol-ID arithmetic encoders (T.88 A.2, A.3), the
// inverses of the IAx and IAID decoding procedures. Each owns its context
// bytes and codes through a caller's running MQ encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "jbig2/arith_coder.h"

class Jbig2IntEncoder {
 public:
  explicit Jbig2IntEncoder(Jbig2ArithCoder& coder) : coder_(coder) {}

  void Encode(std::int32_t value);
  // The out-of-band value (sign 1, magnitude 0).
  void EncodeOob();

 private:
  void EncodeBit(int bit);
  void EncodeSignAndMagnitude(int sign, std::uint32_t magnitude);

  Jbig2ArithCoder& coder_;
  std::uint32_t prev_ = 1;
  std::uint8_t contexts_[512] = {};
};

class Jbig2IdEncoder {
 public:
  // code_length: SBSYMCODELEN (0 codes nothing: a single symbol).
  Jbig2IdEncoder(Jbig2ArithCoder& coder, unsigned code_length);

  void Encode(std::uint32_t id);

 private:
  Jbig2ArithCoder& coder_;
  unsigned code_length_;
  std::vector<std::uint8_t> contexts_;
};
