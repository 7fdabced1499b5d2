// Throughput of the ASCIIHex and ASCII85 decoders over memory streams.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/filters/asciihex.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

template <class Encode, class Decode>
void DecodeThroughput(benchmark::State& state, Encode encode, Decode decode) {
  auto plain = RandomBytes(1 << 20);
  QKMemoryReader plain_in(plain.data(), plain.size());
  DSizedMemoryBlock encoded;
  encoded.Create(0, 0);
  encode(&encoded, &plain_in, static_cast<std::int32_t>(plain.size()), 0);
  for (auto _ : state) {
    QKMemoryReader in(encoded.GetDataPtr(), static_cast<std::size_t>(encoded.GetSize()));
    DSizedMemoryBlock out;
    out.Create(0, 1 << 20);
    decode(&out, &in, static_cast<std::int32_t>(encoded.GetSize()), 0);
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * encoded.GetSize());
}

void BM_ASCIIHexDecode(benchmark::State& state) { DecodeThroughput(state, asciihex_encode, ASCIIHEXDecode); }
void BM_ASCII85Decode(benchmark::State& state) { DecodeThroughput(state, ascii85_encode, ASCII85Decode); }
BENCHMARK(BM_ASCIIHexDecode);
BENCHMARK(BM_ASCII85Decode);

}  // namespace
