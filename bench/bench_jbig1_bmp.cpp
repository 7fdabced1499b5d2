// JBIG1 decoding of a page through DJBIGDecoder beside JBIG-KIT's decoder
// called directly (the ratio is the cost of the wrapper: header screening
// and per-object block tracking), and BMP pixel arrays of an A4 page at
// 300 dpi decoded by BMPDecodeEx into a memory frame buffer. The page is
// ../shared/testdata/pages/text-a4-300dpi.pbm when present, else a
// synthetic one.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "pdfcodecs/fax/bmp_decode.h"
#include "pdfcodecs/fax/jbig_decoder.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "peer_ratio.h"

extern "C" {
#include <jbig.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Page {
  // These defaults are the synthetic page's size. Rows are packed MSB-first at (width + 7) / 8
  // bytes per row.
  std::uint32_t width = 2480, height = 3508;
  Bytes rows;  // 1 = black
};

const Page& ThePage() {
  static const Page page = [] {
    Page p;
    // If the file cannot be opened, the buffer stays empty, token() returns "", and the synthetic
    // page is used instead.
    std::ifstream in(PDFCODECS_SOURCE_DIR "/../shared/testdata/pages/text-a4-300dpi.pbm", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "P4", width, height, each after whitespace or # comment lines, then
    // one whitespace byte before the rows.
    std::size_t at = 0;
    auto token = [&]() {
      // Skips whitespace and '#' comments: a comment is consumed up to its newline, which the next
      // round then skips as whitespace.
      while (at < file.size() && (std::isspace(file[at]) || file[at] == '#'))
        if (file[at] == '#') while (at < file.size() && file[at] != '\n') ++at;
        else ++at;
      std::string t;
      while (at < file.size() && !std::isspace(file[at])) t += static_cast<char>(file[at++]);
      return t;
    };
    if (token() == "P4") {
      const std::string width = token(), height = token();
      p.width = static_cast<std::uint32_t>(std::strtoul(width.c_str(), nullptr, 10));
      p.height = static_cast<std::uint32_t>(std::strtoul(height.c_str(), nullptr, 10));
      // Steps over the single whitespace byte that separates the height from the pixel rows.
      ++at;
      // The file is accepted only if the bytes left are exactly the packed rows. For example, 2480
      // × 3508 needs 310 × 3508 = 1,087,480 bytes; any other size, or a zero dimension, falls
      // through to the synthetic page.
      if (p.width && p.height && at < file.size() && file.size() - at == (p.width + 7) / 8 * std::size_t{p.height}) {
        p.rows.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
        return p;
      }
    }
    // Reset here because a rejected header may already have overwritten width and height.
    p.width = 2480;
    p.height = 3508;
    p.rows.assign((p.width + 7) / 8 * std::size_t{p.height}, 0);
    std::mt19937 rng(7);
    // Bands of 30 rows every 50 rows from row 200, filling every fourth byte from byte 25. Each
    // byte is rng() & rng(), so about a quarter of its bits are black.
    for (std::size_t y = 200; y + 40 < p.height; y += 50)
      for (std::size_t x = 25; x + 30 < p.width / 8; x += 4)
        for (std::size_t dy = 0; dy < 30; ++dy) p.rows[(y + dy) * ((p.width + 7) / 8) + x] = static_cast<std::uint8_t>(rng() & rng());
    return p;
  }();
  return page;
}

// JBIG-KIT's output callback: appends each chunk to the Bytes passed as the last argument of
// jbg_enc_init.
void Collect(unsigned char* start, std::size_t len, void* file) {
  static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

const Bytes& Jbig1Page() {
  static const Bytes data = [] {
    Page copy = ThePage();  // the encoder may write into its input
    unsigned char* planes[1] = {copy.rows.data()};
    Bytes out;
    jbg_enc_state s;
    // A single plane with JBIG-KIT's default options, encoded once and cached by the static.
    jbg_enc_init(&s, copy.width, copy.height, 1, planes, Collect, &out);
    jbg_enc_out(&s);
    jbg_enc_free(&s);
    return out;
  }();
  return data;
}

void JbigOurs(benchmark::State& state) {
  Bytes data = Jbig1Page();
  for (auto _ : state) {
    DJBIGDecoder decoder;
    std::uint32_t used = 0;
    // The whole stream goes in one call and must come back kJbigComplete; any other result skips
    // the run.
    if (decoder.Decode_in(data.data(), static_cast<std::uint32_t>(data.size()), &used) != kJbigComplete)
      state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(decoder.GetImage(0));
  }
  // Reported in packed page bytes rather than code bytes, the same for both decoders.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ThePage().rows.size()));
}

void JbigKit(benchmark::State& state) {
  Bytes data = Jbig1Page();
  for (auto _ : state) {
    jbg_dec_state s;
    // Init and free on every pass, matching the DJBIGDecoder that the other run constructs on each
    // pass.
    jbg_dec_init(&s);
    std::size_t used = 0;
    if (jbg_dec_in(&s, data.data(), data.size(), &used) != JBG_EOK) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(jbg_dec_getimage(&s, 0));
    jbg_dec_free(&s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ThePage().rows.size()));
}

BENCHMARK(JbigOurs)->Name("JbigDecode/page/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(JbigKit)->Name("JbigDecode/page/JBIG-KIT")->Unit(benchmark::kMillisecond);

// The page as a BMP pixel array of the given depth (grey levels from the
// page's bits), compressed with RLE8 when asked.
Bytes BmpPixels(std::uint32_t bpp, bool rle8) {
  const Page& p = ThePage();
  const std::size_t in_stride = (p.width + 7) / 8;
  // BMP rows are padded to 4 bytes: 2480 pixels at 8 bpp give 2480 bytes, at 16 bpp 4960, and at
  // 24 bpp 7440.
  const std::size_t stride = (std::size_t{p.width} * bpp + 31) / 32 * 4;
  Bytes out;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    // BMP stores rows bottom-up, so output row y comes from page row height − 1 − y.
    const std::uint8_t* row = p.rows.data() + (p.height - 1 - y) * in_stride;  // bottom-up
    auto black = [&](std::uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; };
    if (rle8) {
      for (std::uint32_t x = 0; x < p.width;) {
        std::uint32_t n = 1;
        while (x + n < p.width && n < 255 && black(x + n) == black(x)) ++n;
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(black(x) ? 0 : 255);
        x += n;
      }
      out.push_back(0);
      out.push_back(0);
      continue;
    }
    Bytes line(stride, 0);
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint8_t v = black(x) ? 0 : 255;
      if (bpp == 8) line[x] = v;
      else if (bpp == 16) line[2 * x] = line[2 * x + 1] = v & 0x7F;
      else std::memset(&line[std::size_t{x} * (bpp / 8)], v, bpp / 8);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  if (rle8) out.insert(out.end(), {0, 1});
  return out;
}

void BmpEx(benchmark::State& state, std::uint32_t bpp, bool rle8, std::uint32_t options) {
  const Page& p = ThePage();
  const Bytes pixels = BmpPixels(bpp, rle8);
  tagRGBQUAD palette[256];
  // A grey palette, entry i = (i, i, i), so the RLE8 and 8-bit indices 0 and 255 map to black and
  // white.
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
  // The frame is 32 bpp with kBmpExpandTo32, 24 bpp for 16-bit input, and otherwise the input
  // depth.
  const std::uint32_t frame_bpp = (options & kBmpExpandTo32) ? 32 : bpp == 16 ? 24 : bpp;
  DMemoryFrameBuffer frame(p.width, p.height, frame_bpp);
  // Same padded stride as BmpPixels; for RLE8 it is the uncompressed 8 bpp row size.
  const auto stride = static_cast<std::int32_t>((std::size_t{p.width} * bpp + 31) / 32 * 4);
  for (auto _ : state) {
    QKMemoryReader in(pixels.data(), pixels.size());
    DCallback progress;
    if (BMPDecodeEx(bpp, p.width, p.height, &in, stride, &frame, rle8 ? kBmpRle8 : kBmpUncompressed, nullptr,
                    progress, options, palette) != 0)
      state.SkipWithError("not decoded");
  }
  // Counts bytes of the pixel array as given, which for RLE8 is the compressed size, unlike the
  // JBIG runs that count the plain page.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels.size()));
}

BENCHMARK_CAPTURE(BmpEx, 24bit_copy, 24, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpEx, 24bit_expand, 24, false, kBmpExpandTo32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpEx, 16bit, 16, false, 0)->Unit(benchmark::kMillisecond);
// With kBmpExpandTo32 the 8-bit run writes a 32 bpp frame, expanding each index through the
// palette.
BENCHMARK_CAPTURE(BmpEx, 8bit_palette, 8, false, kBmpExpandTo32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BmpEx, rle8, 8, true, 0)->Unit(benchmark::kMillisecond);

}  // namespace
