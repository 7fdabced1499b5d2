// The MQ encoder (T.88 E.2). B, the last code byte, starts as a dummy that
// is never written; a carry into it cannot happen in the first byte.
#include "jbig2/arith_coder.h"

void Jbig2ArithCoder::InitEncoder(Jbig2ByteBuffer* out) {
  out_ = out;
  first_code_byte_ = out->Size();
  b_ = 0;
  a_ = 0x8000;
  c_ = 0;
  ct_ = 12;
}

void Jbig2ArithCoder::PutByte(std::uint8_t byte) {
  out_->AppendByte(byte);
  b_ = byte;
}

void Jbig2ArithCoder::ByteOut() {
  if (b_ != 0xFF && c_ >= 0x8000000) {
    // The carry goes into the last byte written.
    ++b_;
    if (out_->Size() > first_code_byte_) out_->Data()[out_->Size() - 1] = b_;
    c_ &= 0x7FFFFFF;
  }
  if (b_ == 0xFF) {
    PutByte(static_cast<std::uint8_t>(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  } else {
    PutByte(static_cast<std::uint8_t>(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  }
}

void Jbig2ArithCoder::RenormE() {
  do {
    a_ = (a_ << 1) & 0xFFFF;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while ((a_ & 0x8000) == 0);
}

void Jbig2ArithCoder::Encode(std::uint8_t& cx, int d) {
  const Jbig2MqRow& row = kJbig2MqTable[cx & 0x7F];
  a_ -= row.qe;
  if (d == (cx >> 7)) {
    // CODEMPS
    if ((a_ & 0x8000) == 0) {
      if (a_ < row.qe)
        a_ = row.qe;
      else
        c_ += row.qe;
      cx ^= row.mps_xor;
      RenormE();
    } else {
      c_ += row.qe;
    }
    return;
  }
  // CODELPS
  if (a_ < row.qe)
    c_ += row.qe;
  else
    a_ = row.qe;
  cx ^= row.lps_xor;
  RenormE();
}

void Jbig2ArithCoder::Flush() {
  // SETBITS
  const std::uint32_t top = c_ + a_;
  c_ |= 0xFFFF;
  if (c_ >= top) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  if (b_ != 0xFF) out_->AppendByte(0xFF);
  out_->AppendByte(0xAC);
}
