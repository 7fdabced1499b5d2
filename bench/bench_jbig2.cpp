// JBIG2 page decoding. Generic regions: a real A4 page at 300 dpi
// (../shared/testdata/pages/text-a4-300dpi.pbm) coded here as one template-0
// arithmetic region with our encoder, and as one MMR region through the fax
// encoder, then decoded from the embedded stream by DJbig2Codec and, when
// built with jbig2dec (PDFCODECS_BENCH_JBIG2DEC), by jbig2dec on the same
// bytes; both pages are checked against the PBM. Symbols and text: every
// ../shared/testdata/jbig2/bitmap-symbol*.jbig2 file (dictionaries and
// text regions, arithmetic and Huffman, refinement, all corners) decoded
// whole, each page checked against bitmap.pbm. Runs are named
// "Decode/<coding>/<who>" so the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jbig2/generic_region.h"
#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "peer_ratio.h"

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

const std::string kSharedData = std::string(PDFCODECS_SOURCE_DIR) + "/../shared/testdata/";

// A binary PBM; no rows when it is missing or not one.
Page ReadPbm(const std::string& path) {
    Page p;
    std::ifstream in(path, std::ios::binary);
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
}

const Page& TextPage() {
  static const Page page = ReadPbm(kSharedData + "pages/text-a4-300dpi.pbm");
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

bool SameAs(const Page& page, const std::uint8_t* data, std::uint32_t stride) {
  const std::uint32_t packed = (page.width + 7) / 8;
  const auto mask = static_cast<std::uint8_t>(0xFF << ((8 - page.width % 8) % 8));
  for (std::uint32_t y = 0; y < page.height; ++y) {
    const std::uint8_t* got = data + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* want = &page.rows[y * packed];
    if (std::memcmp(got, want, packed - 1) != 0 || ((got[packed - 1] ^ want[packed - 1]) & mask) != 0) return false;
  }
  return true;
}

bool SameAsPage(const std::uint8_t* data, std::uint32_t stride) { return SameAs(TextPage(), data, stride); }

// The symbol/text files of the shared suite and the page they all give.
const std::vector<Bytes>& SymbolFiles() {
  static const std::vector<Bytes> files = [] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kSharedData + "jbig2", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("bitmap-symbol", 0) == 0) names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<Bytes> loaded;
    for (const std::string& name : names) {
      std::ifstream in(name, std::ios::binary);
      loaded.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return loaded;
  }();
  return files;
}

const Page& SymbolPage() {
  static const Page page = ReadPbm(kSharedData + "jbig2/bitmap.pbm");
  return page;
}

void OursSymbolFiles(benchmark::State& state) {
  const std::vector<Bytes>& files = SymbolFiles();
  if (files.empty() || SymbolPage().rows.empty())
    return state.SkipWithError("../shared/testdata/jbig2 is not present");
  std::size_t same = 0;
  for (auto _ : state) {
    for (const Bytes& file : files) {
      DJbig2Codec codec;
      codec.InitDecoder(0, nullptr, nullptr, nullptr, 0);
      codec.PumpData(file.data(), static_cast<std::uint32_t>(file.size()));
      codec.PreDecode();
      codec.DecodePage(0);
      const unsigned char* data = codec.GetPageData(0);
      benchmark::DoNotOptimize(data);
      if (same < files.size() && data && SameAs(SymbolPage(), data, DJBig2Image::StrideFor(SymbolPage().width)))
        ++same;
    }
  }
  if (same < files.size()) state.SkipWithError("a page of ours differs from bitmap.pbm");
  state.counters["files"] = static_cast<double>(files.size());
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

void Jbig2decSymbolFiles(benchmark::State& state) {
  const std::vector<Bytes>& files = SymbolFiles();
  if (files.empty() || SymbolPage().rows.empty())
    return state.SkipWithError("../shared/testdata/jbig2 is not present");
  std::size_t same = 0;
  for (auto _ : state) {
    for (const Bytes& file : files) {
      Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, static_cast<Jbig2Options>(0), nullptr, Quiet, nullptr);
      jbig2_data_in(ctx, file.data(), file.size());
      jbig2_complete_page(ctx);
      Jbig2Image* image = jbig2_page_out(ctx);
      benchmark::DoNotOptimize(image);
      if (image) {
        if (same < files.size() && SameAs(SymbolPage(), image->data, image->stride)) ++same;
        jbig2_release_page(ctx, image);
      }
      jbig2_ctx_free(ctx);
    }
  }
  if (same < files.size()) state.SkipWithError("a page of jbig2dec's differs from bitmap.pbm");
}
#endif

}  // namespace

BENCHMARK_CAPTURE(Ours, Template0, ArithStream)->Name("Decode/Template0/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, MMR, MmrStream)->Name("Decode/MMR/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OursSymbolFiles)->Name("Decode/SymbolFiles/ours")->Unit(benchmark::kMillisecond);
#ifdef PDFCODECS_BENCH_JBIG2DEC
BENCHMARK_CAPTURE(Jbig2dec, Template0, ArithStream)->Name("Decode/Template0/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, MMR, MmrStream)->Name("Decode/MMR/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK(Jbig2decSymbolFiles)->Name("Decode/SymbolFiles/jbig2dec")->Unit(benchmark::kMillisecond);
#endif
