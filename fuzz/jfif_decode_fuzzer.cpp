// DJFIFDecoder over arbitrary bytes. The first three bytes choose how the
// input is split into buffers, how large the output buffers are, and the
// output form (linear buffers, a rectangle, or header mode); the rest is the
// stream. Images declaring more than a few million pixels are skipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_frame_size.h"
#include "pdfcodecs/jpeg/jfif_decoder.h"
#include "pdfcodecs/result_codes.h"

namespace rc = pdfcodecs::rc;

namespace {

// Buffer sizes drawn from a small generator seeded by the control bytes.
struct Sizes {
  std::uint32_t state;
  std::uint32_t max;
  std::size_t Next() {
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % max;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t split = data[0], out_size = data[1], mode = data[2];
  data += 3;
  size -= 3;
  if (DeclaresLargeImage(data, size)) return 0;
  std::vector<std::uint8_t> input(data, data + size);  // the decoder may not write it, but it takes non-const

  DJFIFDecoder decoder;
  const bool header_mode = (mode & 3) == 3;
  decoder.SetFlags(0xFF, header_mode ? DJFIFDecoder::kFlagHeaderMode
                                     : DJFIFDecoder::kFlagApplySegments | DJFIFDecoder::kFlagDecodeImage);
  const bool rectangle = (mode & 3) == 1;
  Sizes in_sizes{split, split & 0x80 ? std::uint32_t(size) + 1 : std::uint32_t(split % 64) + 1};
  Sizes out_sizes{out_size, out_size & 0x80 ? 1u << 16 : std::uint32_t(out_size % 64) + 1};
  std::vector<std::uint8_t> output;
  std::size_t fed = 0;
  auto feed = [&] {
    const std::size_t n = std::min(in_sizes.Next(), size - fed);
    // Every other call gives the stream position, the rest continue.
    const std::uint32_t position = (mode & 4) ? static_cast<std::uint32_t>(fed) : 0xFFFFFFFFu;
    decoder.SetInputBuffer(input.data() + fed, static_cast<std::uint32_t>(n), position);
    fed += n;
  };
  feed();
  for (int steps = 0; steps < 1 << 20; ++steps) {
    const QKRESULT r = decoder.ProcessDecode();
    if (r == rc::kJfifNeedInput) {
      if (fed == size) break;
      feed();
    } else if (r == rc::kJfifNeedOutput) {
      if (rectangle) {
        const std::uint32_t w = decoder.WidthImage(), h = decoder.HeightImage();
        const std::uint32_t nc = std::max<std::uint32_t>(decoder.GetComponentsCount(), 1);
        const std::uint32_t left = w / 3, top = h / 4, rw = w - left + 2, rh = h / 2 + 1;
        const std::uint32_t stride = rw * nc + 3;
        output.assign(std::size_t{stride} * rh, 0);
        if (decoder.SetOutputBuffer(output.data(), stride, left, top, rw, rh) == rc::kOutOfMemory) break;
      } else {
        decoder.InitLinearOutputBuffer();
        output.assign(out_sizes.Next(), 0);
        decoder.SetOutputBuffer(output.data(), static_cast<unsigned int>(output.size()));
      }
    } else {
      break;
    }
  }
  return 0;
}
