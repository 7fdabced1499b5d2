// pdfcodec decode BMP: a .bmp file's headers parsed here (tools/bmp_file),
// its pixel array decoded by BMPDecodeEx into a memory frame buffer of
// 32-bit pixels, written as RGB rows, a PPM with --pnm, or with --Alpha N
// as RGBA rows / a PAM whose alpha is the file's (32-bit files with the
// standard masks) or N.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "filter_table.h"
#include "pdfcodecs/fax/bmp_decode.h"
#include "pdfcodecs/result_codes.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

std::string PamHeaderText(std::uint32_t width, std::uint32_t height) {
  return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
         "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
}

// The frame's blue, green, red(, A) pixels as red, green, blue(, alpha).
QKRESULT WriteRows(QKIO* out, const DMemoryFrameBuffer& frame, bool alpha) {
  const std::uint32_t channels = alpha ? 4 : 3;
  std::vector<std::uint8_t> row(std::size_t{frame.Width()} * channels);
  for (std::uint32_t y = 0; y < frame.Height(); ++y) {
    const std::uint8_t* p = frame.Row(y);
    for (std::uint32_t x = 0; x < frame.Width(); ++x, p += 4) {
      std::uint8_t* o = row.data() + std::size_t{x} * channels;
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
      if (alpha) o[3] = p[3];
    }
    if (QKRESULT r = WriteBytes(out, row.data(), row.size())) return r;
  }
  return 0;
}

QKRESULT Decode(const FilterCall& c) {
  const auto alpha = c.invocation.Integer("Alpha", 0, 255);
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  const std::vector<std::uint8_t> head =
      ReadBytes(c.in, std::min<std::uint64_t>(c.length, bmpfile::kMaxHeaderBytes));
  bmpfile::BmpFile f;
  std::string error;
  if (!bmpfile::ParseHeaders(head.data(), head.size(), c.length, f, &error)) throw UsageError(error);

  // The decoder stops quietly where uncompressed data end; say so.
  const bool rle = f.compression == kBmpRle4 || f.compression == kBmpRle8;
  const std::uint64_t stride = static_cast<std::uint64_t>(f.stride < 0 ? -std::int64_t{f.stride} : f.stride);
  if (!rle && f.pixel_offset + stride * f.height > c.length)
    std::fprintf(stderr, "pdfcodec: warning: the pixel data end early; the missing rows are black\n");

  DMemoryFrameBuffer frame(f.width, f.height, 32);
  if (!frame.Allocated()) throw std::runtime_error("not enough memory for the image");
  if (c.in->Seek(0, c.position + static_cast<std::int64_t>(f.pixel_offset)) < 0)
    throw std::runtime_error("cannot seek to the pixel array");
  DCallback progress;
  // Every pixel expanded to 32 bits, so that one writer serves all depths.
  const std::uint32_t options = kBmpExpandTo32 | BmpAlphaOption(static_cast<std::uint8_t>(alpha.value_or(255)));
  const QKRESULT result = BMPDecodeEx(f.bits_per_pixel, f.width, f.height, c.in, f.stride, &frame, f.compression,
                                      f.compression == kBmpBitFields ? f.masks : nullptr, progress, options,
                                      f.palette.empty() ? nullptr : f.palette.data());
  if (result == -1) throw UsageError("unsupported BMP depth and compression");
  if (result < 0 && result != pdfcodecs::rc::kEndOfData) return result;
  if (c.invocation.Flag("pnm")) {
    const std::string header = alpha ? PamHeaderText(f.width, f.height) : PnmHeaderText('6', f.width, f.height);
    if (QKRESULT r = WriteBytes(c.out, header)) return r;
  }
  if (QKRESULT r = WriteRows(c.out, frame, alpha.has_value())) return r;
  return result;  // end of data: the rows that were there are written
}

}  // namespace

void RegisterBmpDecoding(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "BMP",
      .decode = Decode,
      .decode_options = {"pnm", "Alpha"},
      .summary = "Windows bitmap files (not a PDF filter): RGB rows, PPM with --pnm, RGBA/PAM with --Alpha",
      .pdf_filter = false,
  });
}

}  // namespace pdfcodec
