// JBIG2 page decoding. Generic regions: a real A4 page at 300 dpi
// (../shared/testdata/pages/text-a4-300dpi.pbm) coded here as one template-0
// arithmetic region with our encoder, and as one MMR region through the fax
// encoder, then decoded from the embedded stream by DJbig2Codec and, when
// built with jbig2dec (PDFCODECS_BENCH_JBIG2DEC), by jbig2dec on the same
// bytes; both pages are checked against the PBM. Symbols and text: every
// ../shared/testdata/jbig2/bitmap-symbol*.jbig2 file (dictionaries and
// text regions, arithmetic and Huffman, refinement, all corners) decoded
// whole, each page checked against bitmap.pbm; and the A4 page coded by our
// encoder as one symbol dictionary and one text region. Runs are named
// "Decode/<coding>/<who>" so the ratios are printed at the end.
// Halftone: an A4 page at 300 dpi screened with 8 x 8 cells from a pattern
// dictionary of 16 dot patterns, its gray values a smooth picture made
// here, coded with our generic encoder (one code stream for the Gray-coded
// planes), on a square grid and on a grid turned by 45 degrees.
// Refinement: a refinement file of the shared JBIG2 suite (a generic page
// refined in place), decoded by both.
//
// Encoding of the same page, with the output size as the counter
// code_bytes: our generic region (JBIG2Encode's mode 0), our symbol
// coding (mode 2), our CCITT G4, and JBIG-KIT's JBIG1 encoder with its
// default options, the generic region's yardstick ("Encode/page/...").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jbig2/arith_coder.h"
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

const std::string kShared = std::string(PDFCODECS_SOURCE_DIR) + "/../shared/testdata/";

const Page& TextPage() {
  static const Page page = ReadPbm(kShared + "pages/text-a4-300dpi.pbm");
  return page;
}

// Refinement files of the shared JBIG2 suite (another encoder's output,
// of the 399 x 400 page bitmap.pbm) as embedded streams: those jbig2dec
// (0.19) decodes too. It does not take intermediate generic regions, so of
// the refinement files only the page refined in place remains.
struct RefineSet {
  std::vector<Bytes> streams;
  Page page;
};

const RefineSet& RefineFiles() {
  static const RefineSet set = [] {
    RefineSet s;
    s.page = ReadPbm(kShared + "jbig2/bitmap.pbm");
    for (const char* name : {"bitmap-refine-page.jbig2"}) {
      std::ifstream in(kShared + "jbig2/" + name, std::ios::binary);
      const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (file.size() < 13 || !(file[8] & 1)) return RefineSet{};  // missing, or not sequential
      s.streams.emplace_back(file.begin() + ((file[8] & 2) ? 9 : 13), file.end());
    }
    return s;
  }();
  return set;
}

void Put32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutSegment(Bytes& stream, std::uint32_t number, std::uint8_t type, const Bytes& data,
                std::uint8_t referred = 0xFF) {
  Put32(stream, number);
  stream.push_back(type);
  if (referred == 0xFF) {
    stream.push_back(0);  // no referred-to segments
  } else {
    stream.push_back(1 << 5);
    stream.push_back(referred);
  }
  stream.push_back(1);  // page 1
  Put32(stream, static_cast<std::uint32_t>(data.size()));
  stream.insert(stream.end(), data.begin(), data.end());
}

// Page information, one immediate lossless generic region over the whole
// page with these flags and coded bytes, end of page.
Bytes PageInfo(std::uint32_t width, std::uint32_t height) {
  Bytes info;
  Put32(info, width);
  Put32(info, height);
  Put32(info, 300);
  Put32(info, 300);
  info.push_back(1);
  info.push_back(0);
  info.push_back(0);
  return info;
}

Bytes EmbeddedStream(const Page& page, std::uint8_t region_flags, const Bytes& at, const Bytes& code) {
  const Bytes info = PageInfo(page.width, page.height);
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

// The text page through one of DJbig2Codec's page modes, as an embedded
// stream (empty when the page is missing or the encode fails).
Bytes EncodeTextPage(std::uint32_t mode) {
  const Page& page = TextPage();
  if (page.rows.empty()) return {};
  DJbig2Codec codec;
  codec.InitEncoder(mode << 4);
  codec.AddPage(page.rows.data(), page.width, page.height, static_cast<std::int32_t>((page.width + 7) / 8));
  DSizedMemoryBlock out;
  out.Create(0, 0);
  if (codec.Encode(&out, DJbig2Codec::kSequential) != 0) return {};
  return Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
}

// The text page as a symbol dictionary and a text region (mode 2).
const Bytes& SymbolTextStream() {
  static const Bytes stream = EncodeTextPage(DJbig2Codec::kPageModeSymbols);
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

// The halftone page: cells of kCell x kCell pixels; pattern g has the
// first g pixels of a dot order black, so gray value g covers g / 16 of its
// cell.
constexpr std::uint32_t kCell = 8, kPatterns = 16;
constexpr std::uint32_t kHalftoneWidth = 2480, kHalftoneHeight = 3508;

struct HalftoneGrid {
  std::uint32_t columns, rows;
  std::int32_t x, y;         // origin, 1/256 pixel
  std::uint16_t step_x, step_y;
  std::int64_t CellX(std::uint32_t m, std::uint32_t n) const {
    return (x + static_cast<std::int64_t>(m) * step_y + static_cast<std::int64_t>(n) * step_x) >> 8;
  }
  std::int64_t CellY(std::uint32_t m, std::uint32_t n) const {
    return (y + static_cast<std::int64_t>(m) * step_x - static_cast<std::int64_t>(n) * step_y) >> 8;
  }
};

// 8 x 8 cells on a square grid; on the turned one a cell advances by
// (5.66, -5.66) along a row and (5.66, 5.66) down a column, from far
// enough left that the cells cover the page (about half of them fall off
// it, as with any turned screen).
constexpr HalftoneGrid kSquareGrid{kHalftoneWidth / kCell, kHalftoneHeight / kCell, 0, 0, kCell << 8, 0};
constexpr HalftoneGrid kTurnedGrid{532, 842, -3508 * 256, 0, 1448, 1448};

DJBig2Image* DotPatterns() {
  DJBig2Image* patterns = DJBig2Image::New(kCell * kPatterns, kCell);
  patterns->Clear(0);
  // A dot growing from the cell's middle: pixels by distance from it.
  std::vector<std::uint32_t> order(kCell * kCell);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto distance = [](std::uint32_t i) {
    const int dx = static_cast<int>(i % kCell) * 2 - 7, dy = static_cast<int>(i / kCell) * 2 - 7;
    return dx * dx + dy * dy;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });
  for (std::uint32_t g = 0; g < kPatterns; ++g)
    for (std::uint32_t k = 0; k < g * 4; ++k) {
      const std::uint32_t x = g * kCell + order[k] % kCell, y = order[k] / kCell;
      patterns->Row(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return patterns;
}

std::uint32_t GrayAt(const HalftoneGrid& grid, std::uint32_t m, std::uint32_t n) {
  // A soft picture: rings around a point, shaded from top to bottom.
  const double x = static_cast<double>(grid.CellX(m, n)), y = static_cast<double>(grid.CellY(m, n));
  const double ring = 0.5 + 0.5 * std::sin(std::hypot(x - 900.0, y - 1400.0) / 90.0);
  const double value = (0.6 * ring + 0.4 * y / kHalftoneHeight) * (kPatterns - 1);
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, static_cast<double>(kPatterns - 1)) + 0.5);
}

struct HalftonePage {
  Bytes stream;
  Page page;  // as the cells draw it
};

HalftonePage MakeHalftone(const HalftoneGrid& grid) {
  HalftonePage out;
  std::unique_ptr<DJBig2Image> patterns(DotPatterns());
  Bytes dictionary{0, kCell, kCell};
  Put32(dictionary, kPatterns - 1);
  Jbig2GenericParams dictionary_params;
  SetNominalAt(dictionary_params);
  dictionary_params.at[0] = -static_cast<std::int16_t>(kCell);
  dictionary_params.at[1] = 0;
  Jbig2ByteBuffer dictionary_code;
  EncodeGenericArith(dictionary_params, *patterns, dictionary_code);
  dictionary.insert(dictionary.end(), dictionary_code.Data(), dictionary_code.Data() + dictionary_code.Size());

  std::vector<std::uint32_t> gray(static_cast<std::size_t>(grid.columns) * grid.rows);
  for (std::uint32_t m = 0; m < grid.rows; ++m)
    for (std::uint32_t n = 0; n < grid.columns; ++n) gray[m * grid.columns + n] = GrayAt(grid, m, n);
  Bytes region;
  Put32(region, kHalftoneWidth);
  Put32(region, kHalftoneHeight);
  Put32(region, 0);
  Put32(region, 0);
  region.push_back(0);
  region.push_back(0);  // arithmetic, template 0, no skip, OR
  Put32(region, grid.columns);
  Put32(region, grid.rows);
  Put32(region, static_cast<std::uint32_t>(grid.x));
  Put32(region, static_cast<std::uint32_t>(grid.y));
  region.push_back(static_cast<std::uint8_t>(grid.step_x >> 8));
  region.push_back(static_cast<std::uint8_t>(grid.step_x));
  region.push_back(static_cast<std::uint8_t>(grid.step_y >> 8));
  region.push_back(static_cast<std::uint8_t>(grid.step_y));
  Jbig2GenericParams plane_params;
  SetNominalAt(plane_params);
  std::vector<std::uint8_t> contexts(GenericContextSize(0), 0);
  Jbig2ByteBuffer planes_code;
  Jbig2ArithCoder coder;
  coder.InitEncoder(&planes_code);
  for (std::uint32_t j = 4; j-- > 0;) {
    DJBig2Image plane;
    plane.Create(grid.columns, grid.rows);
    plane.Clear(0);
    for (std::size_t i = 0; i < gray.size(); ++i)
      if (((gray[i] ^ (gray[i] >> 1)) >> j) & 1)
        plane.Row(static_cast<std::uint32_t>(i / grid.columns))[i % grid.columns / 8] |=
            static_cast<std::uint8_t>(0x80 >> (i % grid.columns % 8));
    EncodeGenericArith(plane_params, plane, coder, contexts.data());
  }
  coder.Flush();
  region.insert(region.end(), planes_code.Data(), planes_code.Data() + planes_code.Size());

  PutSegment(out.stream, 0, 48, PageInfo(kHalftoneWidth, kHalftoneHeight));
  PutSegment(out.stream, 1, 16, dictionary);
  PutSegment(out.stream, 2, 23, region, 1);
  PutSegment(out.stream, 3, 49, {});

  out.page.width = kHalftoneWidth;
  out.page.height = kHalftoneHeight;
  const std::uint32_t packed = (kHalftoneWidth + 7) / 8;
  out.page.rows.assign(static_cast<std::size_t>(packed) * kHalftoneHeight, 0);
  for (std::uint32_t m = 0; m < grid.rows; ++m)
    for (std::uint32_t n = 0; n < grid.columns; ++n)
      for (std::uint32_t py = 0; py < kCell; ++py)
        for (std::uint32_t px = 0; px < kCell; ++px) {
          const std::int64_t x = grid.CellX(m, n) + px, y = grid.CellY(m, n) + py;
          if (x < 0 || y < 0 || x >= kHalftoneWidth || y >= kHalftoneHeight) continue;
          if (patterns->GetPixel(gray[m * grid.columns + n] * kCell + px, py))
            out.page.rows[static_cast<std::size_t>(y) * packed + static_cast<std::size_t>(x / 8)] |=
                static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
  return out;
}

const HalftonePage& SquareHalftone() {
  static const HalftonePage page = MakeHalftone(kSquareGrid);
  return page;
}

const HalftonePage& TurnedHalftone() {
  static const HalftonePage page = MakeHalftone(kTurnedGrid);
  return page;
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

// Decodes page 1 of an embedded stream; true when it equals expected.
bool DecodeOurs(const Bytes& stream, const Page& expected, bool check, std::uint32_t options = DJbig2Codec::kEmbedded) {
  DJbig2Codec codec;
  codec.InitDecoder(options, nullptr, nullptr, nullptr, 0);
  codec.PumpData(stream.data(), static_cast<std::uint32_t>(stream.size()));
  codec.PreDecode();
  codec.DecodePage(0);
  const unsigned char* data = codec.GetPageData(0);
  benchmark::DoNotOptimize(data);
  return check && data && SameAs(expected, data, DJBig2Image::StrideFor(expected.width));
}

// The symbol/text files of the shared suite and the page they all give.
const std::vector<Bytes>& SymbolFiles() {
  static const std::vector<Bytes> files = [] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kShared + "jbig2", ec)) {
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
  static const Page page = ReadPbm(kShared + "jbig2/bitmap.pbm");
  return page;
}

// Whole files, each page checked once: ours must all match; a peer that
// misses some says how many in a counter (it still decoded them).
template <class DecodeOne>
void SymbolFilesRun(benchmark::State& state, DecodeOne decode, bool ours) {
  const std::vector<Bytes>& files = SymbolFiles();
  if (files.empty() || SymbolPage().rows.empty())
    return state.SkipWithError("../shared/testdata/jbig2 is not present");
  std::size_t same = 0;
  bool first = true;
  for (auto _ : state) {
    for (const Bytes& file : files) same += decode(file, SymbolPage(), first) ? 1 : 0;
    first = false;
  }
  if (ours && same < files.size()) state.SkipWithError("a page of ours differs from bitmap.pbm");
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["differing"] = static_cast<double>(files.size() - same);
}

void OursSymbolFiles(benchmark::State& state) {
  SymbolFilesRun(
      state, [](const Bytes& file, const Page& page, bool check) { return DecodeOurs(file, page, check, 0); }, true);
}

void OursHalftone(benchmark::State& state, const HalftonePage& (*page_of)()) {
  const HalftonePage& page = page_of();
  bool same = false;
  for (auto _ : state) same = DecodeOurs(page.stream, page.page, !same) || same;
  if (!same) state.SkipWithError("our halftone page differs from the cells drawn");
  state.counters["code_bytes"] = static_cast<double>(page.stream.size());
}

void OursRefine(benchmark::State& state) {
  const RefineSet& set = RefineFiles();
  if (set.streams.empty() || set.page.rows.empty())
    return state.SkipWithError("../shared/testdata/jbig2 refinement files are not present");
  bool same = true;
  for (auto _ : state)
    for (const Bytes& stream : set.streams) same = DecodeOurs(stream, set.page, true) && same;
  if (!same) state.SkipWithError("a refined page of ours differs from bitmap.pbm");
}

void Ours(benchmark::State& state, const Bytes& (*stream_of)()) {
  const Bytes& stream = stream_of();
  if (stream.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  bool same = false;
  for (auto _ : state) same = DecodeOurs(stream, TextPage(), !same) || same;
  if (!same) state.SkipWithError("our page differs from the PBM");
  state.counters["code_bytes"] = static_cast<double>(stream.size());
}

#ifdef PDFCODECS_BENCH_JBIG2DEC
void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

bool DecodeJbig2dec(const Bytes& stream, const Page& expected, bool check,
                    Jbig2Options options = JBIG2_OPTIONS_EMBEDDED) {
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, options, nullptr, Quiet, nullptr);
  jbig2_data_in(ctx, stream.data(), stream.size());
  jbig2_complete_page(ctx);
  Jbig2Image* image = jbig2_page_out(ctx);
  benchmark::DoNotOptimize(image);
  bool same = false;
  if (image) {
    same = check && SameAs(expected, image->data, image->stride);
    jbig2_release_page(ctx, image);
  }
  jbig2_ctx_free(ctx);
  return same;
}

void Jbig2dec(benchmark::State& state, const Bytes& (*stream_of)()) {
  const Bytes& stream = stream_of();
  if (stream.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  bool same = false;
  for (auto _ : state) same = DecodeJbig2dec(stream, TextPage(), !same) || same;
  if (!same) state.SkipWithError("jbig2dec's page differs from the PBM");
}

void Jbig2decRefine(benchmark::State& state) {
  const RefineSet& set = RefineFiles();
  if (set.streams.empty() || set.page.rows.empty())
    return state.SkipWithError("../shared/testdata/jbig2 refinement files are not present");
  bool same = true;
  for (auto _ : state)
    for (const Bytes& stream : set.streams) same = DecodeJbig2dec(stream, set.page, true) && same;
  if (!same) state.SkipWithError("a refined page of jbig2dec differs from bitmap.pbm");
}

void Jbig2decHalftone(benchmark::State& state, const HalftonePage& (*page_of)()) {
  const HalftonePage& page = page_of();
  bool same = false;
  for (auto _ : state) same = DecodeJbig2dec(page.stream, page.page, !same) || same;
  if (!same) state.SkipWithError("jbig2dec's halftone page differs from the cells drawn");
}

void Jbig2decSymbolFiles(benchmark::State& state) {
  SymbolFilesRun(
      state,
      [](const Bytes& file, const Page& page, bool check) {
        return DecodeJbig2dec(file, page, check, static_cast<Jbig2Options>(0));
      },
      false);
}
#endif

// A page mode of DJbig2Codec to an embedded stream.
void EncodeOurs(benchmark::State& state, std::uint32_t mode) {
  const Page& page = TextPage();
  if (page.rows.empty()) return state.SkipWithError("../shared/testdata/pages/text-a4-300dpi.pbm is not present");
  std::size_t size = 0;
  for (auto _ : state) {
    const Bytes out = EncodeTextPage(mode);
    if (out.empty()) return state.SkipWithError("not encoded");
    size = out.size();
    benchmark::DoNotOptimize(out.data());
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
BENCHMARK_CAPTURE(Ours, SymbolText, SymbolTextStream)->Name("Decode/SymbolText/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(OursSymbolFiles)->Name("Decode/SymbolFiles/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursHalftone, Square, SquareHalftone)->Name("Decode/Halftone/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursHalftone, Turned, TurnedHalftone)
    ->Name("Decode/HalftoneTurned/ours")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OursRefine)->Name("Decode/RefinePage/ours")->Unit(benchmark::kMillisecond);
#ifdef PDFCODECS_BENCH_JBIG2DEC
BENCHMARK(Jbig2decRefine)->Name("Decode/RefinePage/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2decHalftone, Square, SquareHalftone)
    ->Name("Decode/Halftone/jbig2dec")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2decHalftone, Turned, TurnedHalftone)
    ->Name("Decode/HalftoneTurned/jbig2dec")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, Template0, ArithStream)->Name("Decode/Template0/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, MMR, MmrStream)->Name("Decode/MMR/jbig2dec")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, SymbolText, SymbolTextStream)
    ->Name("Decode/SymbolText/jbig2dec")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Jbig2decSymbolFiles)->Name("Decode/SymbolFiles/jbig2dec")->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(EncodeOurs, Generic, 0u)->Name("Encode/page/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeJbigKit)->Name("Encode/page/JBIG-KIT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EncodeOurs, Symbols, 2u)->Name("Encode/symbols/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeG4)->Name("Encode/G4/ours")->Unit(benchmark::kMillisecond);
