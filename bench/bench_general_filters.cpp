// Throughput of the RunLength, LZW and Flate filters on a few MB of text and
// image data, in MB/s of plain data (decoder output, encoder input). With
// libmupdf-dev installed, MuPDF's decoders and plain zlib inflate run on the
// same encoded data, so the ratios come out of one run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "pdfcodecs/filters/flate.h"
#include "pdfcodecs/filters/lzw_filters.h"
#include "pdfcodecs/filters/run_length.h"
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
// 4 << 20 = 4,194,304 bytes is the plain size of both inputs, and every run reports this many
// bytes per pass, whether it decodes or encodes.
constexpr std::size_t kSize = 4 << 20;

using pdfcodecs::bench::NullSink;

// Page-description-like text with repeated phrases and numbers.
const Bytes& Text() {
  // The function-local static builds the data once, on the first call, which comes from a
  // benchmark body before its timed loop.
  static const Bytes text = [] {
    static const char* const kWords[] = {"BT /F1 12 Tf ", "ET\n", " Td ", "(the quick brown fox) Tj ",
                                         "0 0 1 rg ", "re f\n", "q 1 0 0 1 ", "Q\n", " cm "};
    std::mt19937 rng(1);
    Bytes v;
    while (v.size() < kSize) {
      // Two draws in three (rng() % 3 nonzero) pick a fixed phrase; the third is a decimal made of
      // two more draws, e.g. 417 and 3 give "417.3".
      std::string w = rng() % 3 ? kWords[rng() % 9] : std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100);
      v.insert(v.end(), w.begin(), w.end());
    }
    // The last word usually runs past kSize, so the buffer is cut back to exactly kSize bytes.
    v.resize(kSize);
    return v;
  }();
  return text;
}

// A grey image, 2048 pixels wide: smooth gradients, flat areas and noise.
const Bytes& Image() {
  static const Bytes image = [] {
    std::mt19937 rng(2);
    Bytes v(kSize);
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Rows are 2048 bytes wide, and y % 256 picks the band. Rows 0–99 of each 256 are a gradient
      // (x = 80, y = 10 gives 80 / 8 + 10 = 20). Rows 100–199 are flat 255. Rows 200–255 are (x +
      // y) / 4 plus noise 0–7, cut to a byte by the cast.
      std::size_t x = i % 2048, y = i / 2048;
      v[i] = static_cast<std::uint8_t>(y % 256 < 100   ? (x / 8 + y) & 0xFF
                                       : y % 256 < 200 ? 255
                                                       : (x + y) / 4 + rng() % 8);
    }
    return v;
  }();
  return image;
}

template <class Filter>
Bytes Run(Filter filter, const Bytes& input) {
  QKMemoryReader in(input.data(), input.size());
  DSizedMemoryBlock out;
  // The output block starts at the input's size and is copied out whole; Run serves only to build
  // encoded inputs before any timing.
  out.Create(0, static_cast<std::uint32_t>(input.size()));
  filter(&out, &in, static_cast<std::int32_t>(input.size()), 0);
  return Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
}

// Adapts LZWDecode, which takes the position before the count plus a trailing 1, to the (out, in,
// count, position) shape that Run and Throughput call.
QKRESULT LzwDecode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  return LZWDecode(out, in, position, count, 1);
}
// Deflate at level 6, in the same four-argument shape, so Run and Throughput can call it like any
// other filter.
QKRESULT Deflate6(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  return DeflateBuff(out, in, 6, count, position);
}

const Bytes& Plain(int data) { return data == 0 ? Text() : Image(); }
const char* DataName(int data) { return data == 0 ? "text" : "image"; }

// Encoded forms, made once by our encoders (Flate: level 6).
const Bytes& Encoded(char filter, int data) {
  static Bytes cache[3][2];
  // Row 0 holds 'L' (LZW), row 1 holds 'F' (Flate), and any other letter ('R' in practice) uses
  // row 2; the column is the data, 0 for text and 1 for image. An empty slot means it has not been
  // encoded yet.
  Bytes& slot = cache[filter == 'L' ? 0 : filter == 'F' ? 1 : 2][data];
  if (slot.empty()) {
    slot = filter == 'L'   ? Run(LZWEncode, Plain(data))
           : filter == 'F' ? Run(Deflate6, Plain(data))
                           : Run(rle_encode, Plain(data));
  }
  return slot;
}

template <class Filter>
void Throughput(benchmark::State& state, Filter filter, const Bytes& input, std::size_t plain_size) {
  for (auto _ : state) {
    QKMemoryReader in(input.data(), input.size());
    // Writes into a NullSink rather than a memory block, so no output buffer is allocated or grown
    // inside the timed loop.
    NullSink out;
    benchmark::DoNotOptimize(filter(&out, &in, static_cast<std::int32_t>(input.size()), 0));
  }
  // Reports plain_size rather than the input's size, so decoders, whose input is the shorter code,
  // are still rated in plain bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain_size));
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

// The Arg, read through range(0), picks the data: 0 for text and 1 for image.
void BM_LZWDecode(benchmark::State& s) { Throughput(s, LzwDecode, Encoded('L', s.range(0)), kSize); }
void BM_LZWEncode(benchmark::State& s) { Throughput(s, LZWEncode, Plain(s.range(0)), kSize); }
void BM_InflateBuff(benchmark::State& s) { Throughput(s, InflateBuff, Encoded('F', s.range(0)), kSize); }
void BM_DeflateBuff(benchmark::State& s) { Throughput(s, Deflate6, Plain(s.range(0)), kSize); }
void BM_RunLengthDecode(benchmark::State& s) { Throughput(s, rle_decode, Encoded('R', s.range(0)), kSize); }
void BM_RunLengthEncode(benchmark::State& s) { Throughput(s, rle_encode, Plain(s.range(0)), kSize); }

// zlib's inflate alone, into a reused 64 KB buffer.
void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& input = Encoded('F', static_cast<int>(state.range(0)));
  Bytes out(65536);
  for (auto _ : state) {
    // A fresh z_stream with init and end on every pass, so setup cost is timed as it is for
    // InflateBuff.
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    // Each round refills the reused 64 KB buffer, overwriting the last round's output. The loop
    // runs until inflate stops returning Z_OK, normally with Z_STREAM_END after the last byte.
    while (result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_LZWDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_LZWEncode)->Arg(0)->Arg(1);
BENCHMARK(BM_InflateBuff)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);
// A run's name is the function name plus "/" and its Arg, so "/0" pairs the text runs and "/1"
// pairs the image runs.
const bool kZlibRatios = (pdfcodecs::bench::CompareWithPeer("BM_InflateBuff/0", "BM_ZlibInflate/0"),
                          pdfcodecs::bench::CompareWithPeer("BM_InflateBuff/1", "BM_ZlibInflate/1"), true);
BENCHMARK(BM_DeflateBuff)->Arg(0)->Arg(1);
BENCHMARK(BM_RunLengthDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_RunLengthEncode)->Arg(0)->Arg(1);

#if defined(PDFCODECS_BENCH_MUPDF)
// MuPDF's decoders over a memory stream, read out in 64 KB pieces.
template <class Open>
void MuPdf(benchmark::State& state, char filter, Open open) {
  const Bytes& input = Encoded(filter, static_cast<int>(state.range(0)));
  // One context serves every pass. Each pass opens and drops its own streams, dropping the decoder
  // before the memory stream it reads from.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  Bytes out(65536);
  std::size_t total = 0;
  for (auto _ : state) {
    fz_stream* memory = fz_open_memory(ctx, input.data(), input.size());
    fz_stream* decoder = open(ctx, memory);
    // Reset on every pass, so after the loop total holds only the last pass's byte count, which is
    // then checked against kSize.
    total = 0;
    while (std::size_t n = fz_read(ctx, decoder, out.data(), out.size())) total += n;
    fz_drop_stream(ctx, decoder);
    fz_drop_stream(ctx, memory);
  }
  fz_drop_context(ctx);
  if (total != kSize) state.SkipWithError("MuPDF decoded a different size");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
  state.SetLabel(DataName(static_cast<int>(state.range(0))));
}
void BM_MuPDF_lzwd(benchmark::State& s) {
  MuPdf(s, 'L', [](fz_context* c, fz_stream* m) { return fz_open_lzwd(c, m, 1, 9, 0, 0); });
}
void BM_MuPDF_flated(benchmark::State& s) {
  MuPdf(s, 'F', [](fz_context* c, fz_stream* m) { return fz_open_flated(c, m, 15); });
}
void BM_MuPDF_rld(benchmark::State& s) {
  MuPdf(s, 'R', [](fz_context* c, fz_stream* m) { return fz_open_rld(c, m); });
}
BENCHMARK(BM_MuPDF_lzwd)->Arg(0)->Arg(1);
BENCHMARK(BM_MuPDF_flated)->Arg(0)->Arg(1);
BENCHMARK(BM_MuPDF_rld)->Arg(0)->Arg(1);
using pdfcodecs::bench::CompareWithPeer;
const bool kMuPdfRatios =
    (CompareWithPeer("BM_LZWDecode/0", "BM_MuPDF_lzwd/0"), CompareWithPeer("BM_LZWDecode/1", "BM_MuPDF_lzwd/1"),
     CompareWithPeer("BM_InflateBuff/0", "BM_MuPDF_flated/0"), CompareWithPeer("BM_InflateBuff/1", "BM_MuPDF_flated/1"),
     CompareWithPeer("BM_RunLengthDecode/0", "BM_MuPDF_rld/0"),
     CompareWithPeer("BM_RunLengthDecode/1", "BM_MuPDF_rld/1"), true);
#endif

}  // namespace
