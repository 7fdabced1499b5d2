// DCT_DecodeImage against plain libjpeg-turbo on the same 2048 x 1536
// baseline and progressive JPEGs: the wrapper's overhead. Both write every
// row into memory; the wrapper also turns R, G, B into B, G, R.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "peer_ratio.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

std::vector<std::uint8_t> Encode(bool progressive) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  std::size_t i = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[i++] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 40 * c) / 37.0) * std::cos(y / 29.0) +
                                             ((x ^ y) & 15));
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

const std::vector<std::uint8_t>& Jpeg(bool progressive) {
  static const std::vector<std::uint8_t> baseline = Encode(false);
  static const std::vector<std::uint8_t> multi_scan = Encode(true);
  return progressive ? multi_scan : baseline;
}

void Wrapper(benchmark::State& state, bool progressive) {
  const auto& jpeg = Jpeg(progressive);
  DSizedMemoryBlock out;
  out.Create(0, kWidth * kHeight * 3);
  for (auto _ : state) {
    QKMemoryReader in(jpeg.data(), jpeg.size());
    out.Seek(0, 0);
    if (DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB) < 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}

void PlainLibjpeg(benchmark::State& state, bool progressive) {
  const auto& jpeg = Jpeg(progressive);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * kWidth * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_DctDecodeImage_Baseline(benchmark::State& s) { Wrapper(s, false); }
void BM_PlainLibjpeg_Baseline(benchmark::State& s) { PlainLibjpeg(s, false); }
void BM_DctDecodeImage_Progressive(benchmark::State& s) { Wrapper(s, true); }
void BM_PlainLibjpeg_Progressive(benchmark::State& s) { PlainLibjpeg(s, true); }

}  // namespace

BENCHMARK(BM_DctDecodeImage_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpeg_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DctDecodeImage_Progressive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpeg_Progressive)->Unit(benchmark::kMillisecond);

namespace {
using pdfcodecs::bench::CompareWithPeer;
const bool kRatios = (CompareWithPeer("BM_DctDecodeImage_Baseline", "BM_PlainLibjpeg_Baseline"),
                      CompareWithPeer("BM_DctDecodeImage_Progressive", "BM_PlainLibjpeg_Progressive"), true);
}  // namespace
