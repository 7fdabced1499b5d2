// Throughput of the ASCIIHex and ASCII85 decoders, in MB/s of encoded text,
// on 4 MB of mixed data in two layouts: our encoders' output, and the plain
// layout other writers use (bare lower-case hex pairs in lines of 64, base-85
// lines of 72). With MuPDF linked (PDFCODECS_BENCH_MUPDF), its decoders run
// on the same text, their output is checked equal to ours, and the speed
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/filters/asciihex.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "null_sink.h"
#include "peer_ratio.h"

#if defined(PDFCODECS_BENCH_MUPDF)
extern "C" {
#include <mupdf/fitz.h>
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSize = 4 << 20;

using pdfcodecs::bench::NullSink;

// Text with runs of zero bytes (so "z" groups occur) and random binary.
const Bytes& Plain() {
  static const Bytes plain = [] {
    std::mt19937 rng(1);
    Bytes v;
    const std::string words = "BT /F1 12 Tf 72 712 Td (the quick brown fox) Tj ET\n";
    while (v.size() < kSize) {
      switch (rng() % 3) {
        case 0: v.insert(v.end(), words.begin(), words.end()); break;
        case 1: v.insert(v.end(), 4 * (1 + rng() % 8), 0); break;
        default:
          for (int i = 0; i < 64; ++i) v.push_back(static_cast<std::uint8_t>(rng()));
      }
    }
    v.resize(kSize);
    return v;
  }();
  return plain;
}

template <class Filter>
Bytes Run(Filter filter, const Bytes& input) {
  QKMemoryReader in(input.data(), input.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  filter(&out, &in, static_cast<std::int32_t>(input.size()), 0);
  return Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
}

Bytes WithLines(const std::string& text, std::size_t width, const std::string& end) {
  Bytes v;
  for (std::size_t i = 0; i < text.size(); i += width) {
    v.insert(v.end(), text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(std::min(text.size(), i + width)));
    v.push_back('\n');
  }
  v.insert(v.end(), end.begin(), end.end());
  return v;
}

Bytes PlainLayoutHex() {
  std::string text;
  for (std::uint8_t b : Plain()) text += {"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]};
  return WithLines(text, 64, ">");
}

Bytes PlainLayoutBase85() {
  std::string text;
  const Bytes& p = Plain();
  for (std::size_t i = 0; i < p.size(); i += 4) {
    std::uint32_t v = static_cast<std::uint32_t>(p[i]) << 24 | p[i + 1] << 16 | p[i + 2] << 8 | p[i + 3];
    if (v == 0) {
      text += 'z';
      continue;
    }
    char group[5];
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = static_cast<char>('!' + v % 85);
    text.append(group, 5);
  }
  return WithLines(text, 72, "~>");
}

// Encoded inputs: 0 hex ours, 1 hex plain layout, 2 base-85 ours, 3 base-85 plain layout.
const Bytes& Encoded(int which) {
  static const Bytes inputs[4] = {Run(asciihex_encode, Plain()), PlainLayoutHex(), Run(ascii85_encode, Plain()),
                                  PlainLayoutBase85()};
  return inputs[which];
}

template <class Decode>
void Ours(benchmark::State& state, Decode decode, int which) {
  const Bytes& input = Encoded(which);
  if (Run(decode, input) != Plain()) state.SkipWithError("decoded output differs from the data");
  for (auto _ : state) {
    QKMemoryReader in(input.data(), input.size());
    NullSink out;
    benchmark::DoNotOptimize(decode(&out, &in, static_cast<std::int32_t>(input.size()), 0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}


#if defined(PDFCODECS_BENCH_MUPDF)
// MuPDF's decoder over a memory stream, read out in 64 KB pieces.
template <class Open>
void MuPdf(benchmark::State& state, Open open, int which) {
  const Bytes& input = Encoded(which);
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  Bytes out(65536), all;
  auto decode = [&](bool keep) {
    fz_stream* memory = fz_open_memory(ctx, input.data(), input.size());
    fz_stream* decoder = open(ctx, memory);
    while (std::size_t n = fz_read(ctx, decoder, out.data(), out.size()))
      if (keep) all.insert(all.end(), out.begin(), out.begin() + static_cast<long>(n));
    fz_drop_stream(ctx, decoder);
    fz_drop_stream(ctx, memory);
  };
  decode(true);
  if (all != Plain()) state.SkipWithError("MuPDF's output differs from the data");
  for (auto _ : state) decode(false);
  fz_drop_context(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
#endif

// Names "<filter>/<layout>/<who>", so the ratios pair ours with MuPDF's.
const bool kRegistered = [] {
  for (int which = 0; which < 4; ++which) {
    const std::string work = std::string(which < 2 ? "ASCIIHexDecode/" : "ASCII85Decode/") +
                             (which % 2 ? "plain_layout" : "our_encoder");
    if (which < 2)
      benchmark::RegisterBenchmark((work + "/ours").c_str(), Ours<decltype(&ASCIIHEXDecode)>, ASCIIHEXDecode, which);
    else
      benchmark::RegisterBenchmark((work + "/ours").c_str(), Ours<decltype(&ASCII85Decode)>, ASCII85Decode, which);
#if defined(PDFCODECS_BENCH_MUPDF)
    auto open = which < 2 ? +[](fz_context* c, fz_stream* m) { return fz_open_ahxd(c, m); }
                          : +[](fz_context* c, fz_stream* m) { return fz_open_a85d(c, m); };
    benchmark::RegisterBenchmark((work + "/MuPDF").c_str(), MuPdf<decltype(open)>, open, which);
#endif
  }
  return true;
}();

}  // namespace

