// DCT_DecodeImage over arbitrary bytes; the first byte picks the output
// colour space and what runs after it: DCDDecode, or abbreviated decoding
// (JPEG_Core::DecodeChunck) of up to three images from the same bytes.
// Images declaring more than a few million pixels are skipped:
// decoding them is linear but slow, which only makes the fuzzer time out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jpeg_frame_size.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/jpeg/jpeg_core.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

// Compressed bytes from memory; decoded rows are dropped.
class ChunkReader : public JPEG_Core {
 public:
  ChunkReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t DecoderFillData(unsigned char* buffer, std::uint32_t capacity) override {
    const std::size_t n = std::min<std::size_t>(capacity, size_ - pos_);
    if (n) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return static_cast<std::uint32_t>(n);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const auto space = static_cast<JPEG_COLOR_SPACE>(control % 7);  // 6: refused, as extended spaces are
  QKMemoryReader in(data + 1, size - 1);
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE stream_space = JPEG_CS_UNKNOWN;
  if (DCT_GetStreamInfo(&in, 0, width, height, components, bits, stream_space) == 0) {
    if (std::uint64_t{width} * height > 4'000'000) return 0;
    DSizedMemoryBlock out;
    out.Create(0, 0);
    DCT_DecodeImage(&out, &in, 0, space);
  }
  if ((control & 0x80) && !DeclaresLargeImage(data, size)) {
    ChunkReader chunks(data + 1, size - 1);
    for (int i = 0; i < 3 && chunks.DecodeChunck(0, 0) == 0x02050000; ++i) {
    }
    chunks.FinishDecompress();
  } else {
    QKMemoryReader again(data + 1, size - 1);
    DSizedMemoryBlock out;
    out.Create(0, 0);
    DCDDecode(&out, &again, control & 1);
  }
  return 0;
}
