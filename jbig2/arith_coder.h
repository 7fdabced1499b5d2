// Jbig2ArithCoder: the MQ arithmetic decoder and encoder of T.88 Annex E.
// Decoding reads a caller's byte range and never past it: once the range is
// used up it goes on as if 0xFF bytes followed (BYTEIN adds no bits).
// Encoding appends to a Jbig2ByteBuffer after the bytes already in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jbig2/byte_buffer.h"
#include "jbig2/mq_table.h"

// An arithmetic stream whose decoder has been fed this many bytes of 1
// bits past its end is used up: real streams need a few at most.
inline constexpr std::uint32_t kJbig2MaxBytesPastEnd = 256;

class Jbig2ArithCoder {
 public:
  // INITDEC over [data, data + length).
  void InitDecoder(const std::uint8_t* data, std::size_t length) {
    data_ = data;
    end_ = data + length;
    pos_ = data;
    past_end_ = 0;
    c_ = static_cast<std::uint32_t>(CurrentByte() ^ 0xFF) << 16;
    ByteIn();
    c_ <<= 7;
    ct_ -= 7;
    a_ = 0x8000;
  }

  // DECODE: one decision in context cx (updated in place).
  int Decode(std::uint8_t& cx) {
    const Jbig2MqRow& row = kJbig2MqTable[cx & 0x7F];
    const int mps = cx >> 7;
    a_ -= row.qe;
    int d;
    if ((c_ >> 16) < a_) {
      if (a_ & 0x8000) return mps;
      // MPS_EXCHANGE
      if (a_ < row.qe) {
        d = mps ^ 1;
        cx ^= row.lps_xor;
      } else {
        d = mps;
        cx ^= row.mps_xor;
      }
    } else {
      c_ -= a_ << 16;
      // LPS_EXCHANGE
      if (a_ < row.qe) {
        d = mps;
        cx ^= row.mps_xor;
      } else {
        d = mps ^ 1;
        cx ^= row.lps_xor;
      }
      a_ = row.qe;
    }
    RenormD();
    return d;
  }

  // n decisions in context cx at once, when all of them are certain to be
  // its MPS without renormalisation (A stays at or above 0x8000 and above
  // C's high half after n subtractions of Qe): then only A changes, exactly
  // as n calls of Decode would leave it. False (nothing done) otherwise.
  bool DecodeMpsRun(std::uint8_t cx, std::uint32_t n) {
    const std::uint32_t total = kJbig2MqTable[cx & 0x7F].qe * n;
    if (a_ < total + 0x8000) return false;
    const std::uint32_t after = a_ - total;
    if ((c_ >> 16) >= after) return false;
    a_ = after;
    return true;
  }

  // Bytes of the range the decoder has moved past (for tests and scans).
  std::size_t DecoderPosition() const { return static_cast<std::size_t>(pos_ - data_); }

  // Bytes of 1 bits fed since the data (or a marker) ended: a loop whose
  // count the data declare stops when this grows beyond what a real
  // stream's last decisions need.
  std::uint32_t BytesPastEnd() const { return past_end_; }

  // INITENC: code bytes go after what out already holds.
  void InitEncoder(Jbig2ByteBuffer* out);
  // ENCODE: one decision d (0 or 1) in context cx.
  void Encode(std::uint8_t& cx, int d);
  // n MPS decisions in context cx at once, when none of them renormalises
  // (A stays at or above 0x8000): exactly what n calls of Encode would do.
  // False (nothing done) otherwise.
  bool EncodeMpsRun(std::uint8_t cx, std::uint32_t n) {
    const std::uint32_t total = kJbig2MqTable[cx & 0x7F].qe * n;
    if (a_ < total + 0x8000) return false;
    a_ -= total;
    c_ += total;
    return true;
  }
  // FLUSH, then the 0xFF 0xAC marker (0xAC alone after a 0xFF).
  void Flush();

 private:
  std::uint8_t CurrentByte() const { return pos_ < end_ ? *pos_ : 0xFF; }

  void ByteIn() {
    if (pos_ + 1 >= end_) {
      // Nothing left: behave as if 0xFF bytes followed (adds no bits).
      if (pos_ < end_) ++pos_;
      ++past_end_;
      ct_ = 8;
      return;
    }
    if (*pos_ == 0xFF) {
      const std::uint8_t next = pos_[1];
      if (next > 0x8F) {
        ct_ = 8;  // a marker: feed 1 bits, stay put
        ++past_end_;
      } else {
        ++pos_;
        c_ += 0xFE00 - (static_cast<std::uint32_t>(next) << 9);
        ct_ = 7;
      }
    } else {
      ++pos_;
      c_ += 0xFF00 - (static_cast<std::uint32_t>(*pos_) << 8);
      ct_ = 8;
    }
  }

  void RenormD() {
    do {
      if (ct_ == 0) ByteIn();
      a_ <<= 1;
      c_ <<= 1;
      --ct_;
    } while ((a_ & 0x8000) == 0);
  }

  void RenormE();
  void ByteOut();
  void PutByte(std::uint8_t byte);

  // Decoding.
  const std::uint8_t* data_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  const std::uint8_t* pos_ = nullptr;
  std::uint32_t past_end_ = 0;
  // Encoding.
  Jbig2ByteBuffer* out_ = nullptr;
  std::size_t first_code_byte_ = 0;  // bytes of out_ before the code stream
  std::uint8_t b_ = 0;               // last code byte (a dummy before the first)
  // Both. A holds 16 bits and CT counts to 8 at most; they are kept in
  // whole registers because 16- and 8-bit arithmetic is slower here.
  std::uint32_t a_ = 0;
  std::uint32_t ct_ = 0;
  std::uint32_t c_ = 0;
};
