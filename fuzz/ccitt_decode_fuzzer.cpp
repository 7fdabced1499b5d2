// Fuzzes the CCITT decoder. The first four bytes choose the parameters:
//   0: K (-1, 0, 1), EndOfLine, EncodedByteAlign, BlackIs1, and the driver
//   1-2: Columns (1..2048)
//   3: the piece size for the piecewise drivers (1..64)
// Drivers: the Decompress_CCITT_2 filter; the codec fed in pieces with a
// small destination, checked against the filter's output; row mode; and an
// encode-decode round trip of the data taken as pixel rows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdfcodecs/fax/ccitt_codec.h"
#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

// Parameters decoded from the first four input bytes; piece is read only by Pieces.
struct Params {
  int K;
  bool eol, align, black_is_1;
  unsigned driver;
  std::uint32_t columns;
  std::size_t piece;
};

// Aborting turns a failed expectation into a crash that the fuzzer reports.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Decodes the whole input through the filter in one call and returns its bytes, or an empty vector
// when the output block has no data pointer.
std::vector<std::uint8_t> Filter(const Params& p, const std::uint8_t* data, std::size_t size) {
  QKMemoryReader in(data, size);
  DSizedMemoryBlock out;
  out.Create(0, 0);
  Decompress_CCITT_2(&out, &in, 0, static_cast<std::int64_t>(size), p.K, p.eol, p.align, static_cast<int>(p.columns), 0,
                     1, p.black_is_1);
  const std::uint8_t* bytes = out.GetDataPtr();
  return bytes ? std::vector<std::uint8_t>(bytes, bytes + out.GetSize()) : std::vector<std::uint8_t>{};
}

// Applies the chosen options to a codec ahead of PreDecode: the caller's extra flags are ORed with
// the EndOfLine, byte-align and BlackIs1 bits, and K and the column count come from p.
void SetUp(QKCCITTCodec& codec, const Params& p, std::uint32_t flags) {
  codec.SetFlags(flags | (p.eol ? kCcittEndOfLine : 0) | (p.align ? kCcittEncodedAlign8 : 0) |
                     (p.black_is_1 ? kCcittBlackIs1 : 0),
                 0xFFFFFFFFu);
  codec.SetPDFnK(p.K);
  codec.SetSize(p.columns, 0);
}

// Feeds the data in pieces to the codec, with a 3-byte destination.
std::vector<std::uint8_t> Pieces(const Params& p, const std::uint8_t* data, std::size_t size, std::uint32_t flags) {
  QKCCITTCodec codec;
  SetUp(codec, p, flags);
  codec.PreDecode();
  std::vector<std::uint8_t> out, src;
  std::uint8_t dst[3];
  std::size_t offset = 0;
  // Copies the next piece into src, an exactly sized buffer that replaces the previous piece, so
  // the codec must be done with earlier bytes before it asks for more; the last piece may be
  // shorter than piece, and on empty input n is 0.
  auto feed = [&]() {
    const std::size_t n = std::min(p.piece, size - offset);
    src.assign(data + offset, data + offset + n);
    offset += n;
    codec.SetSrcBuffer(src.data(), static_cast<std::uint32_t>(n));
  };
  feed();
  codec.SetDstBuffer(dst, sizeof dst);
  // Answers 0 and 2 mean the 3-byte destination holds output to collect before it is handed back
  // empty; 1 asks for input and gets the next piece while any is left; anything else, or 1 with
  // the input used up, ends decoding.
  for (;;) {
    const std::uint32_t answer = codec.Decode();
    if (answer == 0 || answer == 2) {
      out.insert(out.end(), dst, dst + codec.GetEncPosWritten());
      codec.SetDstBuffer(dst, sizeof dst);
    } else if (answer == 1 && offset < size) {
      feed();
    } else {
      break;
    }
  }
  // Collects what the last call wrote, which the loop exit did not take.
  out.insert(out.end(), dst, dst + codec.GetEncPosWritten());
  return out;
}

void RoundTrip(const Params& p, const std::uint8_t* data, std::size_t size) {
  // Each pixel row takes whole bytes: for 10 columns, stride is 2 and extra is 6, and trailing
  // bytes short of a full row are dropped.
  const std::size_t stride = (p.columns + 7) / 8;
  const auto rows = static_cast<std::uint32_t>(size / stride);
  if (rows == 0) return;
  std::vector<std::uint8_t> pixels(data, data + rows * stride);
  const unsigned extra = static_cast<unsigned>(stride * 8 - p.columns);
  // Sets the unused low bits of each row's last byte (0x3F for 10 columns); the comparison below
  // masks them out (0xC0), so only real pixels must survive the round trip.
  for (std::uint32_t r = 0; r < rows; ++r) pixels[r * stride + stride - 1] |= static_cast<std::uint8_t>((1u << extra) - 1);
  QKMemoryReader in(pixels.data(), pixels.size());
  DSizedMemoryBlock code;
  code.Create(0, 0);
  // Encoding must succeed, and decoding with the known row count must return exactly rows * stride
  // bytes.
  Check(Compress_CCITT(&code, &in, p.columns, rows, p.K, p.eol, p.align, 1) == 0);
  QKMemoryReader coded(code.GetDataPtr(), static_cast<std::size_t>(code.GetSize()));
  DSizedMemoryBlock back;
  back.Create(0, 0);
  Check(Decompress_CCITT_2(&back, &coded, 0, code.GetSize(), p.K, p.eol, p.align, static_cast<int>(p.columns),
                           static_cast<int>(rows), 1, 0) == 0);
  Check(back.GetSize() == static_cast<std::int64_t>(pixels.size()));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t mask = (i % stride == stride - 1) ? static_cast<std::uint8_t>(0xFF << extra) : 0xFF;
    Check(((back.GetDataPtr()[i] ^ pixels[i]) & mask) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 4096) return 0;
  Params p;
  // K takes -1, 0 or 1: for a byte of 5, 5 % 3 = 2 gives K = 1; the driver comes from bits 5-6.
  p.K = data[0] % 3 - 1;
  p.eol = data[0] & 4;
  p.align = data[0] & 8;
  p.black_is_1 = data[0] & 16;
  p.driver = (data[0] >> 5) % 4;
  // Columns come from bytes 1-2, big-endian: 0x0800 wraps to 0 and gives 1 column.
  p.columns = 1 + ((data[1] << 8 | data[2]) % 2048);
  p.piece = 1 + data[3] % 64;
  data += 4;
  size -= 4;
  switch (p.driver) {
    case 0:
      Filter(p, data, size);
      break;
    case 1:
      // Feeding in pieces with 8-bit decoded padding must give the same bytes as the one-shot
      // filter.
      Check(Pieces(p, data, size, kCcittDecodedPad8 | kCcittNoEolSearch) == Filter(p, data, size));
      break;
    case 2:
      // Row mode and 32-bit padding are only run, not compared.
      Pieces(p, data, size, kCcittRowMode | kCcittNoEolSearch);
      Pieces(p, data, size, kCcittDecodedPad32);
      break;
    default:
      // Driver value 3 lands here.
      RoundTrip(p, data, size);
      break;
  }
  return 0;
}
