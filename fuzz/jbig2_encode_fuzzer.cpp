// Random bitmaps through the JBIG2 encoders and back through our decoder;
// any difference aborts. Bytes 0-1: width - 1 (9 bits), byte 2: height - 1,
// byte 3: page mode (0 page, 1 box, 2 symbols) and bit 2 the streaming
// encoder, byte 4: its input piece size - 1; the rest are the rows, repeated
// when short. Symbol mode is also checked by putting the analysed symbols
// back at their instances.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "jbig2/symbols_analyzer.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/jbig2/jbig2_stream_encoder.h"
#include "pdfcodecs/platform/sized_memory_block.h"

namespace {

// True when each of height rows of a matches data, whose rows lie StrideFor(width) bytes apart;
// the last packed byte of a row is compared only in its high width % 8 bits (for width 10 the mask
// is 0xC0, for 16 it is 0xFF), so padding bits may differ.
bool SamePage(const DJBig2Image& a, const std::uint8_t* data, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t packed = a.PackedRowBytes(), stride = DJBig2Image::StrideFor(width);
  const auto mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* r = a.Row(y);
    const std::uint8_t* d = data + static_cast<std::size_t>(y) * stride;
    if (std::memcmp(r, d, packed - 1) != 0 || ((r[packed - 1] ^ d[packed - 1]) & mask) != 0) return false;
  }
  return true;
}

// Decodes stream with a fresh embedded-mode decoder and aborts unless every step from PreDecode to
// DecodePage returns 0, page 0 has the size of page, and its data matches page.
void ExpectDecodesTo(const std::uint8_t* stream, std::size_t size, const DJBig2Image& page) {
  DJbig2Codec decoder;
  decoder.InitDecoder(DJbig2Codec::kEmbedded, nullptr, nullptr, nullptr, 0);
  decoder.PumpData(stream, static_cast<std::uint32_t>(size));
  std::uint32_t w = 0, h = 0, xr = 0, yr = 0;
  if (decoder.PreDecode() != 0 || decoder.GetPageInfo(0, w, h, xr, yr) != 0 || w != page.width ||
      h != page.height || decoder.DecodePage(0) != 0)
    std::abort();
  const std::uint8_t* data = decoder.GetPageData(0);
  if (!data || !SamePage(page, data, w, h)) std::abort();
}

// Checks that the analysis describes page exactly: a blank page in the analyser's background (1
// when inverted) gets each instance's symbol at its position, ORed in normally and ANDed when
// inverted, and must come out equal to page; a failed allocation skips the check.
void ExpectSymbolsRebuild(const DJBig2Image& page) {
  DJB2_SymbolsAnalyzer analyzer;
  if (analyzer.Analyze(page) != 0) std::abort();
  std::unique_ptr<DJBig2Image> rebuilt(DJBig2Image::New(page.width, page.height));
  if (!rebuilt) return;
  rebuilt->Clear(analyzer.Inverted() ? 1 : 0);
  for (const Jbig2Instance& i : analyzer.Instances()) {
    const DJBig2Image& s = *analyzer.Symbols().at(i.symbol);
    ComposeBitmap(rebuilt.get(), &s, static_cast<std::int32_t>(i.x), static_cast<std::int32_t>(i.y), s.width,
                  s.height, 0, 0, analyzer.Inverted() ? kJbig2ComposeAnd : kJbig2ComposeOr);
  }
  if (!SamePage(page, rebuilt->data, page.width, page.height)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // Width is 1..512 from 9 bits (0xFF, 0x01 gives 512) and height is 1..256; a mode value of 3
  // folds to 0, the page mode.
  const std::uint32_t width = 1 + (data[0] | (data[1] & 1u) << 8), height = 1u + data[2];
  const std::uint32_t mode = (data[3] & 3) % 3;
  const bool streaming = (data[3] & 4) != 0;
  const std::size_t piece = 1u + data[4];
  const std::uint8_t* bits = data + 5;
  const std::size_t bit_count = size - 5;

  DJBig2Image page;
  if (!page.Create(width, height)) return 0;
  page.Clear(0);
  const std::uint32_t packed = page.PackedRowBytes();
  // Fills the packed bytes row by row, cycling through the remaining input: with three bytes b0 b1
  // b2 the page reads b0 b1 b2 b0 and so on; with none it stays clear.
  for (std::size_t i = 0; bit_count && i < static_cast<std::size_t>(packed) * height; ++i)
    page.Row(static_cast<std::uint32_t>(i / packed))[i % packed] = bits[i % bit_count];

  // The streaming encoder is used only for page and box mode, and it is fed the complement of each
  // page byte, because its decoded output is compared with page itself.
  if (streaming && mode != DJbig2Codec::kPageModeSymbols) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(packed) * height);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < packed; ++x) rows[y * packed + x] = static_cast<std::uint8_t>(~page.Row(y)[x]);
    DJBIG2_Codec encoder;
    encoder.StartPage(width, height, mode, 0, 0, 0);
    // A SetInBuffer answer of 0 stops the feeding early.
    for (std::size_t at = 0; at < rows.size(); at += piece)
      if (encoder.SetInBuffer(rows.data() + at, static_cast<std::uint32_t>(std::min(piece, rows.size() - at))) == 0)
        break;
    if (encoder.Encode() != 0) std::abort();
    encoder.EndPage(0);
    // The buffer is sized from GetAvailOut after EndPage, then handed to SetOutBuffer, and its
    // bytes are decoded and compared.
    std::vector<std::uint8_t> out(encoder.GetAvailOut());
    encoder.SetOutBuffer(out.data(), static_cast<std::uint32_t>(out.size()));
    ExpectDecodesTo(out.data(), out.size(), page);
    return 0;
  }

  // Symbol analysis is checked on its own, before the page is encoded.
  if (mode == DJbig2Codec::kPageModeSymbols) ExpectSymbolsRebuild(page);
  DJbig2Codec encoder;
  // The page mode goes in bits 4 and up of the encoder flags.
  encoder.InitEncoder(mode << 4);
  // A page the encoder refuses ends the run quietly, while an Encode failure after the page is
  // accepted aborts.
  if (encoder.AddPage(&page) != 0) return 0;
  DSizedMemoryBlock out;
  out.Create(0, 0);
  if (encoder.Encode(&out, DJbig2Codec::kSequential) != 0) std::abort();
  ExpectDecodesTo(out.GetDataPtr(), static_cast<std::size_t>(out.GetSize()), page);
  return 0;
}
