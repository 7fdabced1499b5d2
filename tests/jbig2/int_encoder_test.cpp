// The integer and symbol-ID encoders against the decoding procedures:
// every magnitude range at its edges, both signs, the out-of-band value.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "jbig2/arith_coder.h"
#include "jbig2/byte_buffer.h"
#include "jbig2/int_coder.h"
#include "jbig2/int_encoder.h"

namespace {

// The edges bound the integer procedure's magnitude ranges (0 to 3, 4 to 19, 20 to 83, 84 to 339,
// 340 to 4435, 4436 up), so each range is tried at its first and last value, INT_MAX at the top of
// the widest.
TEST(IntEncoder, EveryRangeEdgeAndTheOutOfBandValueDecodeBack) {
  std::vector<std::int32_t> values;
  for (std::int32_t edge : {0, 3, 4, 19, 20, 83, 84, 339, 340, 4435, 4436, 65536, INT_MAX}) {
    values.push_back(edge);
    // Zero goes in once, since its negative is the same value; the out-of-band value, coded as a
    // negative zero, is added once at the end instead.
    if (edge != 0) values.push_back(-edge);
  }
  const unsigned id_bits = 5;
  Jbig2ByteBuffer code;
  Jbig2ArithCoder encoder;
  encoder.InitEncoder(&code);
  {
    Jbig2IntEncoder integers(encoder);
    Jbig2IdEncoder ids(encoder, id_bits);
    for (std::int32_t v : values) {
      integers.Encode(v);
      // Both encoders write through the one coder, so the decoder below must read integer and ID
      // in the same alternating order; the mask keeps each ID below 32, the range 5 bits allow.
      ids.Encode(static_cast<std::uint32_t>(v) & 31);
    }
    integers.EncodeOob();
  }
  encoder.Flush();

  Jbig2ArithCoder decoder;
  decoder.InitDecoder(code.Data(), code.Size());
  Jbig2IntCoder integers(&decoder);
  Jbig2IdCoder ids;
  ASSERT_TRUE(ids.Init(&decoder, id_bits));
  for (std::int32_t v : values) {
    std::int32_t got = 12345;
    ASSERT_EQ(integers.Decode(got), Jbig2IntResult::kValue) << v;
    EXPECT_EQ(got, v);
    EXPECT_EQ(ids.Decode(), static_cast<std::uint32_t>(v) & 31) << v;
  }
  std::int32_t got = 0;
  EXPECT_EQ(integers.Decode(got), Jbig2IntResult::kOob);
}

TEST(IdEncoder, NoBitsForASingleSymbol) {
  Jbig2ByteBuffer code;
  Jbig2ArithCoder encoder;
  encoder.InitEncoder(&code);
  // With 0 bits an ID needs no decision, so the hundred calls code nothing and the output must be
  // exactly as long as a bare flush.
  Jbig2IdEncoder ids(encoder, 0);
  for (int i = 0; i < 100; ++i) ids.Encode(0);
  encoder.Flush();
  // Nothing coded: the flush alone.
  Jbig2ByteBuffer empty;
  Jbig2ArithCoder nothing;
  nothing.InitEncoder(&empty);
  nothing.Flush();
  EXPECT_EQ(code.Size(), empty.Size());
}

}  // namespace
