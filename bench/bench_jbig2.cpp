// JBIG2 generic-region page decoding: a real A4 page at 300 dpi
// (../shared/testdata/pages/text-a4-300dpi.pbm) coded here as one template-0
// arithmetic region with our encoder, and as one MMR region through the fax
// encoder, then decoded from the embedded stream by DJbig2Codec and, when
// built with jbig2dec (PDFCODECS_BENCH_JBIG2DEC), by jbig2dec on the same
// bytes; both pages are checked against the PBM. Runs are named
// "Decode/<coding>/<who>" so the ratios are printed at the end.
//
// Encoding of the same page, with the output size as the counter
// code_bytes: our generic region (JBIG2Encode's mode 0), our symbol
// coding (mode 2), our CCITT G4, and JBIG-KIT's JBIG1 encoder with its
// default options, the generic region's yardstick ("Encode/page/...").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jbig2/generic_region.h"
#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "peer_ratio.h"

extern "C" {
#include <jbig.h>
}

#ifdef PDFCODECS_BENCH_JBIG2DEC
#include <cstdint>
extern "C" {
#include <jbig2.h>
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Page {
  std::uint32_t width = 0, height = 0;
  Bytes rows;  // packed, 1 = black
};

const Page& TextPage() {
  static const Page page = [] {
    Page p;
    std::ifstream in(std::string(PDFCODECS_SOURCE_DIR) + "/../shared/testdata/pages/text-a4-300dpi.pbm",
                     std::ios::binary);
    std::string magic;
    in >> magic;
    auto number = [&] {
      in >> std::ws;
      while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
      }
      std::uint32_t n = 0;
      in >> n;
      return n;
    };
    p.width = number();
    p.height = number();
    in.get();
    p.rows.resize(static_cast<std::size_t>((p.width + 7) / 8) * p.height);
    in.read(reinterpret_cast<char*>(p.rows.data()), static_cast<std::streamsize>(p.rows.size()));
    if (magic != "P4" || !in) p.rows.clear();
    return p;
  }();
  return page;
}

void Put32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutSegment(Bytes& stream, std::uint32_t number, std::uint8_t type, const Bytes& data) {
  Put32(stream, number);
  stream.push_back(type);
  stream.push_back(0);  // no referred-to segments
  stream.push_back(1);  // page 1
  Put32(stream, static_cast<std::uint32_t>(data.size()));
  stream.insert(stream.end(), data.begin(), data.end());
}

// Page information, one immediate lossless generic region over the whole
// page with these flags and coded bytes, end of page.
Bytes EmbeddedStream(const Page& page, std::uint8_t region_flags, const Bytes& at, const Bytes& code) {
  Bytes info;
  Put32(info, page.width);
  Put32(info, page.height);
  Put32(info, 300);
  Put32(info, 300);
  info.push_back(1);
  info.push_back(0);
  info.push_back(0);
  Bytes region;
  Put32(region, page.width);
  Put32(region, page.height);
  Put32(region, 0);
  Put32(region, 0);
  region.push_back(0);
  region.push_back(region_flags);
  region.insert(region.end(), at.begin(), at.end());
  region.insert(region.end(), code.begin(), code.end());
  Bytes stream;
  PutSegment(stream, 0, 48, info);
  PutSegment(stream, 1, 39, region);
  PutSegment(stream, 2, 49, {});
  return stream;
}

const Bytes& ArithStream() {
  static const Bytes stream = [] {
    const Page& page = TextPage();
    DJBig2Image image;
    if (page.rows.empty() || !image.Create(page.width, page.height)) return Bytes{};
    const std::uint32_t packed = (page.width + 7) / 8;
    for (std::uint32_t y = 0; y < page.height; ++y) std::memcpy(image.Row(y), &page.rows[y * packed], packed);
    Jbig2GenericParams params;
    SetNominalAt(params);
    Jbig2ByteBuffer code;
    EncodeGenericArith(params, image, code);
    const Bytes at(params.at, params.at + 8);
    return EmbeddedStream(page, 0, at, Bytes(code.Data(), code.Data() + code.Size()));
  }();
  return stream;
}

const Bytes& MmrStream() {
  static const Bytes stream = [] {
    const Page& page = TextPage();
    if (page.rows.empty()) return Bytes{};
    Bytes white_is_1 = page.rows;
    for (auto& b : white_is_1) b = static_cast<std::uint8_t>(~b);
    QKMemoryReader in(white_is_1.data(), white_is_1.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    Compress_CCITT(&out, &in, page.width, page.height, -1, 0, 0, 1);
    return EmbeddedStream(page, 1, {}, Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize()));
  }();
  return stream;
}

bool SameAsPage(const std::uint8_t* data, std::uint32_t stride) {
  const Page& page = TextPage();
  const std::uint32_t packed = (page.width + 7) / 8;
  const auto mask = static_cast<std::uint8_t>(0xFF << ((8 - page.width % 8) % 8));
  for (std::uint32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* got = data + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* want = &page.rows[y * packed];
    if (std::memcmp(got, want, packed - 1) != 0 || ((got[packed - 1] ^ want[packed - 1]) & mask) != 0) return false;
  }
  return true;
}

void Ours(benchmark::State& state, const Bytes& (*stream_of)()) {
  const Bytes& stream = stream_of();
  if (stream.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  bool same = false;
  for (auto _ : state) {
    DJbig2Codec codec;
    codec.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
    codec.PumpData(stream.data(), static_cast<std::uint32_t>(stream.size()));
    codec.PreDecode();
    codec.DecodePage(0);
    const unsigned char* data = codec.GetPageData(0);
    benchmark::DoNotOptimize(data);
    if (!same) same = data && SameAsPage(data, DJBig2Image::StrideFor(TextPage().width));
  }
  if (!same) state.SkipWithError("our page differs from the PBM");
  state.counters["code_bytes"] = static_cast<double>(stream.size());
}

#ifdef PDFCODECS_BENCH_JBIG2DEC
void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

void Jbig2dec(benchmark::State& state, const Bytes& (*stream_of)()) {
  const Bytes& stream = stream_of();
  if (stream.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  bool same = false;
  for (auto _ : state) {
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
    jbig2_data_in(ctx, stream.data(), stream.size());
    jbig2_complete_page(ctx);
    Jbig2Image* image = jbig2_page_out(ctx);
    benchmark::DoNotOptimize(image);
    if (image) {
      if (!same) same = SameAsPage(image->data, image->stride);
      jbig2_release_page(ctx, image);
    }
    jbig2_ctx_free(ctx);
  }
  if (!same) state.SkipWithError("jbig2dec's page differs from the PBM");
}
#endif

// A page mode of DJbig2Codec to an embedded stream.
void EncodeOurs(benchmark::State& state, std::uint32_t mode) {
  const Page& page = TextPage();
  if (page.rows.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  std::size_t size = 0;
  for (auto _ : state) {
    DJbig2Codec codec;
    codec.InitEncoder(mode << 4);
    codec.AddPage(page.rows.data(), page.width, page.height, static_cast<std::int32_t>((page.width + 7) / 8));
    DSizedMemoryBlock out;
    out.Create(0, 0);
    if (codec.Encode(&out, DJbig2Codec::kSequential) != 0) return state.SkipWithError("not encoded");
    size = static_cast<std::size_t>(out.GetSize());
    benchmark::DoNotOptimize(out.GetDataPtr());
  }
  state.counters["code_bytes"] = static_cast<double>(size);
}

void EncodeG4(benchmark::State& state) {
  const Page& page = TextPage();
  if (page.rows.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  Bytes white_is_1 = page.rows;
  for (auto& b : white_is_1) b = static_cast<std::uint8_t>(~b);
  std::size_t size = 0;
  for (auto _ : state) {
    QKMemoryReader in(white_is_1.data(), white_is_1.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    Compress_CCITT(&out, &in, page.width, page.height, -1, 0, 0, 1);
    size = static_cast<std::size_t>(out.GetSize());
  }
  state.counters["code_bytes"] = static_cast<double>(size);
}

void CollectBytes(unsigned char* start, std::size_t len, void* out) {
  static_cast<Bytes*>(out)->insert(static_cast<Bytes*>(out)->end(), start, start + len);
}

void EncodeJbigKit(benchmark::State& state) {
  const Page& page = TextPage();
  if (page.rows.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  std::size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Bytes copy = page.rows;  // the encoder may write into its input
    Bytes out;
    state.ResumeTiming();
    unsigned char* planes[1] = {copy.data()};
    jbg_enc_state s;
    jbg_enc_init(&s, page.width, page.height, 1, planes, CollectBytes, &out);
    jbg_enc_out(&s);
    jbg_enc_free(&s);
    size = out.size();
  }
  state.counters["code_bytes"] = static_cast<double>(size);
}

}  // namespace

BENCHMARK_CAPTURE(Ours, Template0, ArithStream)->Name("Decode/Template0/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, MMR, MmrStream)->Name("Decode/MMR/ours")->Unit(benchmark::kMillisecond);
#ifdef PDFCODECS_BENCH_JBIG2DEC
BENCHMARK_CAPTURE(Jbig2dec, Template0, ArithStream)->Name("Decode/Template0/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, MMR, MmrStream)->Name("Decode/MMR/jbig2dec")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(EncodeOurs, Generic, 0u)->Name("Encode/page/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeJbigKit)->Name("Encode/page/JBIG-KIT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOurs, Symbols, 2u)->Name("Encode/symbols/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeG4)->Name("Encode/G4/ours")->Unit(benchmark::kMillisecond);
