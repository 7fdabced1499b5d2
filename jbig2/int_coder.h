// The integer decoding procedures of the arithmetic-coded segments: one
// Jbig2IntCoder per IAx procedure (IADH, IADW, IAEX, IAAI, IADT, IAFS,
// IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY) and Jbig2IdCoder for the
// symbol IDs (IAID). Each owns its context bytes and decodes through a
// coder shared by every procedure of the segment.
#pragma once

#include <cstdint>

#include "jbig2/arith_coder.h"
#include "pdfcodecs/platform/memory.h"

// What an integer decode gave.
enum class Jbig2IntResult { kValue, kOob, kInvalid };

class Jbig2IntCoder {
 public:
  explicit Jbig2IntCoder(Jbig2ArithCoder* coder = nullptr) : coder_(coder) {}
  void Bind(Jbig2ArithCoder* coder) { coder_ = coder; }

  // kOob for the out-of-band value (sign 1, magnitude 0); kInvalid when
  // the magnitude does not fit 32 signed bits (only damaged data do that).
  Jbig2IntResult Decode(std::int32_t& value);

 private:
  Jbig2ArithCoder* coder_;
  std::uint8_t contexts_[512] = {};
};

class Jbig2IdCoder {
 public:
  Jbig2IdCoder() = default;
  ~Jbig2IdCoder() { MKfree(contexts_); }
  Jbig2IdCoder(const Jbig2IdCoder&) = delete;
  Jbig2IdCoder& operator=(const Jbig2IdCoder&) = delete;

  // Binds the coder and makes 2^code_length zeroed contexts; false when
  // the length is above 30 or memory runs out.
  bool Init(Jbig2ArithCoder* coder, unsigned code_length);
  std::uint32_t Decode();
  unsigned CodeLength() const { return code_length_; }

 private:
  Jbig2ArithCoder* coder_ = nullptr;
  unsigned code_length_ = 0;
  std::uint8_t* contexts_ = nullptr;
};

// The smallest n with 2^n >= count (0 for one symbol or none).
unsigned Jbig2CodeLength(std::uint64_t count);
