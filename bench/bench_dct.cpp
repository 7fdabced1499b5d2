// DCT_DecodeImage against plain libjpeg-turbo on the same 2048 x 1536
// baseline and progressive JPEGs: the wrapper's overhead. Both write every
// row into memory; the wrapper also turns R, G, B into B, G, R.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "jpeg_photos.h"
#include "peer_ratio.h"

namespace {

constexpr int kWidth = pdfcodecs::bench::kPhotoWidth;
constexpr int kHeight = pdfcodecs::bench::kPhotoHeight;
using pdfcodecs::bench::Photo;

// Each pass builds a fresh reader, because reading moves its position, and rewinds the output
// block with Seek(0, 0). The block was created once with room for width × height × 3 bytes, so
// every decode writes over the same memory instead of growing it. A negative result from
// DCT_DecodeImage marks the run as skipped.
void Wrapper(benchmark::State& state, bool progressive) {
  const auto& jpeg = Photo(progressive);
  DSizedMemoryBlock out;
  out.Create(0, kWidth * kHeight * 3);
  for (auto _ : state) {
    QKMemoryReader in(jpeg.data(), jpeg.size());
    out.Seek(0, 0);
    if (DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB) < 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  // One item per pixel per pass, the same count PlainLibjpeg reports, so the two items-per-second
  // rates compare directly.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}

void PlainLibjpeg(benchmark::State& state, bool progressive) {
  const auto& jpeg = Photo(progressive);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    // The callback sets out_color_space to JCS_RGB before the decode starts, so libjpeg-turbo also
    // writes 3 bytes per pixel and matches the wrapper's output size.
    pdfcodecs::bench::LibjpegDecodePhoto(jpeg, pixels, [](jpeg_decompress_struct& cinfo) {
      cinfo.out_color_space = JCS_RGB;
    });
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
// The comma expression runs both CompareWithPeer calls during static initialisation, before the
// benchmarks run; the bool exists only to hold them. The strings must match the BENCHMARK function
// names above exactly.
const bool kRatios = (CompareWithPeer("BM_DctDecodeImage_Baseline", "BM_PlainLibjpeg_Baseline"),
                      CompareWithPeer("BM_DctDecodeImage_Progressive", "BM_PlainLibjpeg_Progressive"), true);
}  // namespace
