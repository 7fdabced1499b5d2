#include "jbig2/int_coder.h"

#include <cstring>

namespace {

// The magnitude classes of the integer code: after the sign, a run of up
// to five 1 decisions picks the number of magnitude bits and its offset.
struct MagnitudeClass {
  unsigned bits;
  std::uint32_t offset;
};
constexpr MagnitudeClass kClasses[6] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};

}  // namespace

Jbig2IntResult Jbig2IntCoder::Decode(std::int32_t& value) {
  std::uint32_t prev = 1;
  // PREV keeps its top bit once it has 9 bits: contexts stay within 512.
  auto bit = [&]() {
    const int d = coder_->Decode(contexts_[prev]);
    prev = prev < 256 ? (prev << 1) | static_cast<std::uint32_t>(d)
                      : (((prev << 1) | static_cast<std::uint32_t>(d)) & 511) | 256;
    return d;
  };
  const int sign = bit();
  unsigned cls = 0;
  while (cls < 5 && bit()) ++cls;
  std::uint64_t magnitude = 0;
  for (unsigned i = 0; i < kClasses[cls].bits; ++i) magnitude = (magnitude << 1) | static_cast<unsigned>(bit());
  magnitude += kClasses[cls].offset;
  if (sign && magnitude == 0) return Jbig2IntResult::kOob;
  if (magnitude > 0x7FFFFFFF) return Jbig2IntResult::kInvalid;
  value = sign ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
  return Jbig2IntResult::kValue;
}

bool Jbig2IdCoder::Init(Jbig2ArithCoder* coder, unsigned code_length) {
  MKfree(contexts_);
  contexts_ = nullptr;
  coder_ = coder;
  code_length_ = code_length;
  if (code_length > 30) return false;
  const std::size_t size = std::size_t{1} << code_length;
  contexts_ = static_cast<std::uint8_t*>(MKallocI(size, 0xFF));
  if (!contexts_) return false;
  std::memset(contexts_, 0, size);
  return true;
}

std::uint32_t Jbig2IdCoder::Decode() {
  std::uint32_t prev = 1;
  for (unsigned i = 0; i < code_length_; ++i) prev = (prev << 1) | static_cast<std::uint32_t>(coder_->Decode(contexts_[prev]));
  return prev - (std::uint32_t{1} << code_length_);
}

unsigned Jbig2CodeLength(std::uint64_t count) {
  unsigned n = 0;
  while ((std::uint64_t{1} << n) < count) ++n;
  return n;
}
