// DJFIFDecoder against libjpeg-turbo doing the closest work: both decode
// the 2048 x 1536 baseline and progressive photos into raw component
// samples (no colour conversion), with replicated chroma (no fancy
// upsampling) and the fast integer inverse DCT, into memory.
#include <benchmark/benchmark.h>

#include <vector>

#include <jpeglib.h>

#include "jpeg_photos.h"
#include "pdfcodecs/jpeg/jfif_decoder.h"
#include "pdfcodecs/result_codes.h"

namespace {

using pdfcodecs::bench::kPhotoHeight;
using pdfcodecs::bench::kPhotoWidth;
using pdfcodecs::bench::Photo;

constexpr std::size_t kSamples = std::size_t{kPhotoWidth} * kPhotoHeight * 3;

void Ours(benchmark::State& state, bool progressive) {
  const auto& jpeg = Photo(progressive);
  std::vector<unsigned char> pixels(kSamples);
  for (auto _ : state) {
    DJFIFDecoder d;
    d.SetFlags(0xFF, DJFIFDecoder::kFlagApplySegments | DJFIFDecoder::kFlagDecodeImage);
    d.SetInputBuffer(const_cast<unsigned char*>(jpeg.data()), static_cast<std::uint32_t>(jpeg.size()), 0);
    d.InitLinearOutputBuffer();
    d.SetOutputBuffer(pixels.data(), static_cast<unsigned int>(pixels.size()));
    if (d.ProcessDecode() != pdfcodecs::rc::kJfifFinished) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPhotoWidth * kPhotoHeight);
}

void LibjpegTurbo(benchmark::State& state, bool progressive) {
  const auto& jpeg = Photo(progressive);
  std::vector<unsigned char> pixels(kSamples);
  for (auto _ : state) {
    pdfcodecs::bench::LibjpegDecodePhoto(jpeg, pixels, [](jpeg_decompress_struct& cinfo) {
      cinfo.out_color_space = cinfo.jpeg_color_space;
      cinfo.do_fancy_upsampling = FALSE;
      cinfo.dct_method = JDCT_IFAST;
    });
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPhotoWidth * kPhotoHeight);
}

// One name per work, so that "<work>/ours" pairs with "<work>/libjpeg-turbo".
void JfifDecode(benchmark::State& state, bool progressive, bool ours) {
  if (ours) Ours(state, progressive);
  else LibjpegTurbo(state, progressive);
}

}  // namespace

BENCHMARK_CAPTURE(JfifDecode, Baseline/ours, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JfifDecode, Baseline/libjpeg-turbo, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JfifDecode, Progressive/ours, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JfifDecode, Progressive/libjpeg-turbo, true, false)->Unit(benchmark::kMillisecond);
