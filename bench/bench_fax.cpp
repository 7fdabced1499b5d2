// CCITT fax decoding and encoding of a synthetic A4 page at 300 dpi
// (2480 x 3508, text-like: lines of glyph-sized strokes with margins and a
// few rules), in the three PDF modes, through the filter functions. When
// built with MuPDF (PDFCODECS_BENCH_MUPDF), its fax decoder runs on the
// same data, its rows are checked against the page, and the speed ratios
// are printed at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "peer_ratio.h"

#ifdef PDFCODECS_BENCH_MUPDF
#include <mupdf/fitz.h>
#endif

namespace {

constexpr std::uint32_t kWidth = 2480, kHeight = 3508, kStride = (kWidth + 7) / 8;

// Rows with white as 1 bits, as Compress_CCITT takes them.
const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> page = [] {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kHeight, 0xFF);
    auto black = [&](std::uint32_t x, std::uint32_t y) { rows[y * kStride + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8))); };
    std::mt19937 rng(5);
    for (std::uint32_t top = 200; top + 50 < kHeight - 200; top += 60) {
      if (rng() % 12 == 0) {  // a rule instead of a text line
        for (std::uint32_t y = top + 20; y < top + 23; ++y)
          for (std::uint32_t x = 200; x < kWidth - 200; ++x) black(x, y);
        continue;
      }
      std::uint32_t x = 200;
      while (x + 30 < kWidth - 200) {
        if (rng() % 7 == 0) {  // a word gap
          x += 25;
          continue;
        }
        // A glyph: a few vertical and horizontal strokes in a 20 x 36 box.
        const std::uint32_t strokes = 2 + rng() % 3;
        for (std::uint32_t s = 0; s < strokes; ++s) {
          const bool vertical = rng() % 2;
          const std::uint32_t gx = x + rng() % 16, gy = top + rng() % 30;
          for (std::uint32_t i = 0; i < (vertical ? 36 - (gy - top) : 20 - (gx - x)); ++i)
            for (std::uint32_t t = 0; t < 3; ++t) vertical ? black(gx + t, gy + i) : black(gx + i, gy + t);
        }
        x += 24;
      }
    }
    return rows;
  }();
  return page;
}

struct Mode {
  int K;
  int end_of_line;
};
constexpr Mode kG4{-1, 0}, kG32D{1, 1}, kG31D{0, 1};

std::vector<std::uint8_t> Encoded(const Mode& m) {
  const auto& page = Page();
  QKMemoryReader in(page.data(), page.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  Compress_CCITT(&out, &in, kWidth, kHeight, m.K, m.end_of_line, 0, 1);
  return {out.GetDataPtr(), out.GetDataPtr() + out.GetSize()};
}

std::vector<std::uint8_t> DecodeOnce(const std::vector<std::uint8_t>& code, Mode m) {
  QKMemoryReader in(code.data(), code.size());
  DSizedMemoryBlock out;
  out.Create(0, kStride * kHeight);
  Decompress_CCITT_2(&out, &in, 0, static_cast<std::int64_t>(code.size()), m.K, m.end_of_line, 0,
                     static_cast<int>(kWidth), static_cast<int>(kHeight), 1, 0);
  return {out.GetDataPtr(), out.GetDataPtr() + out.GetSize()};
}

void Decode(benchmark::State& state, Mode m) {
  const auto code = Encoded(m);
  if (DecodeOnce(code, m) != Page()) state.SkipWithError("decoded rows differ from the page");
  for (auto _ : state) {
    QKMemoryReader in(code.data(), code.size());
    DSizedMemoryBlock out;
    out.Create(0, kStride * kHeight);
    Decompress_CCITT_2(&out, &in, 0, static_cast<std::int64_t>(code.size()), m.K, m.end_of_line, 0,
                       static_cast<int>(kWidth), static_cast<int>(kHeight), 1, 0);
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.counters["code_bytes"] = static_cast<double>(code.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStride * kHeight);
}

void Encode(benchmark::State& state, Mode m) {
  const auto& page = Page();
  for (auto _ : state) {
    QKMemoryReader in(page.data(), page.size());
    DSizedMemoryBlock out;
    out.Create(0, 1 << 20);
    Compress_CCITT(&out, &in, kWidth, kHeight, m.K, m.end_of_line, 0, 1);
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStride * kHeight);
}

#ifdef PDFCODECS_BENCH_MUPDF
void MuPdfDecode(benchmark::State& state, Mode m) {
  const auto code = Encoded(m);
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  std::vector<unsigned char> out(static_cast<std::size_t>(kStride) * kHeight);
  std::size_t got = 0;
  for (auto _ : state) {
    fz_stream* raw = fz_open_memory(ctx, code.data(), code.size());
    fz_stream* fax = fz_open_faxd(ctx, raw, m.K, m.end_of_line, 0, static_cast<int>(kWidth), static_cast<int>(kHeight), 1, 0);
    got = fz_read(ctx, fax, out.data(), out.size());
    fz_drop_stream(ctx, fax);
    fz_drop_stream(ctx, raw);
    benchmark::DoNotOptimize(out.data());
  }
  fz_drop_context(ctx);
  if (got != out.size() || out != Page()) state.SkipWithError("MuPDF's rows differ from the page");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStride * kHeight);
}
#endif

}  // namespace

// Decoding runs are named "Decode/<mode>/<who>" so that the ratios pair ours
// with MuPDF's.
BENCHMARK_CAPTURE(Decode, G4/ours, kG4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, G3_2D/ours, kG32D)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, G3_1D/ours, kG31D)->Unit(benchmark::kMillisecond);
#ifdef PDFCODECS_BENCH_MUPDF
BENCHMARK_CAPTURE(MuPdfDecode, G4, kG4)->Name("Decode/G4/MuPDF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MuPdfDecode, G3_2D, kG32D)->Name("Decode/G3_2D/MuPDF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MuPdfDecode, G3_1D, kG31D)->Name("Decode/G3_1D/MuPDF")->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(Encode, G4, kG4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, G3_2D, kG32D)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, G3_1D, kG31D)->Unit(benchmark::kMillisecond);

