/*
 * Arithmetic-encodes signed integers and symbol IDs one binary decision at a time, each decision
 * coded in a context picked by the bits already sent for the same value. An integer is sent as its
 * sign, then a prefix naming one of six magnitude ranges, then its offset within that range, all
 * most significant bit first.
 */
#include "jbig2/int_encoder.h"

namespace {

// The magnitude ranges of the integer procedures: prefix bits, value bits,
// first value of the range.
struct IntRange {
  std::uint32_t prefix;
  unsigned prefix_bits;
  unsigned value_bits;
  std::uint32_t low;
};

constexpr IntRange kRanges[] = {
    {0x0, 1, 2, 0}, {0x2, 2, 4, 4}, {0x6, 3, 6, 20}, {0xE, 4, 8, 84}, {0x1E, 5, 12, 340}, {0x1F, 5, 32, 4436},
};

}  // namespace

void Jbig2IntEncoder::EncodeBit(int bit) {
  coder_.Encode(contexts_[prev_], bit);
  // PREV keeps the last 8 bits below a constant top bit once it is past 256.
  prev_ = prev_ < 256 ? (prev_ << 1) | static_cast<std::uint32_t>(bit)
                      : (((prev_ << 1) | static_cast<std::uint32_t>(bit)) & 511) | 256;
}

void Jbig2IntEncoder::EncodeSignAndMagnitude(int sign, std::uint32_t magnitude) {
  // Every value starts from context 1, as the decoder's does.
  prev_ = 1;
  EncodeBit(sign);
  const IntRange* range = &kRanges[0];
  for (const IntRange& r : kRanges)
    if (magnitude >= r.low) range = &r;
  for (unsigned i = range->prefix_bits; i-- > 0;) EncodeBit(static_cast<int>((range->prefix >> i) & 1));
  const std::uint32_t offset = magnitude - range->low;
  for (unsigned i = range->value_bits; i-- > 0;) EncodeBit(static_cast<int>((offset >> i) & 1));
}

void Jbig2IntEncoder::Encode(std::int32_t value) {
  if (value < 0)
    EncodeSignAndMagnitude(1, 0u - static_cast<std::uint32_t>(value));
  else
    EncodeSignAndMagnitude(0, static_cast<std::uint32_t>(value));
}

void Jbig2IntEncoder::EncodeOob() { EncodeSignAndMagnitude(1, 0); }

Jbig2IdEncoder::Jbig2IdEncoder(Jbig2ArithCoder& coder, unsigned code_length)
    : coder_(coder), code_length_(code_length), contexts_(std::size_t{1} << code_length, 0) {}

void Jbig2IdEncoder::Encode(std::uint32_t id) {
  std::uint32_t prev = 1;
  // Bits go most significant first. prev indexes the contexts and stays below 2^code_length, so a
  // code_length of 0 writes nothing.
  for (unsigned i = code_length_; i-- > 0;) {
    const int bit = static_cast<int>((id >> i) & 1);
    coder_.Encode(contexts_[prev], bit);
    prev = (prev << 1) | static_cast<std::uint32_t>(bit);
  }
}
