// LZW_Decoder fed in pieces and drained through a small output buffer, both
// sized by the first byte, so that every resumption point is reached.
#include <cstddef>
#include <cstdint>

#include "pdfcodecs/filters/lzw_coders.h"
#include "pdfcodecs/result_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + (data[0] & 15);
  const std::uint32_t room = 1u + (data[0] >> 4) * 97u;
  LZW_Decoder decoder;
  if (decoder.StartDecompress(data[0] & 1) != 0) return 0;
  std::uint8_t out[1 + 15 * 97];
  decoder.SetOutBuffer(out, room);
  std::size_t at = 1;
  decoder.SetInBuffer(data + at, 0);
  for (;;) {
    QKRESULT code = decoder.Decompress();
    if (code == pdfcodecs::rc::kOutputFull) {
      decoder.SetOutBuffer(out, room);
    } else if (code == pdfcodecs::rc::kNeedInput && at < size) {
      std::size_t n = size - at < piece ? size - at : piece;
      decoder.SetInBuffer(data + at, static_cast<std::uint32_t>(n));
      at += n;
    } else {
      return 0;
    }
  }
}
