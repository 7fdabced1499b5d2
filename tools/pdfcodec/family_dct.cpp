// pdfcodec handlers for DCT (JPEG).
#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "filter_table.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

const char* SpaceName(JPEG_COLOR_SPACE space) {
  switch (space) {
    case JPEG_CS_GRAYSCALE: return "grayscale";
    case JPEG_CS_RGB: return "RGB";
    case JPEG_CS_YCBCR: return "YCbCr";
    case JPEG_CS_CMYK: return "CMYK";
    case JPEG_CS_YCCK: return "YCCK";
    default: return "unknown";
  }
}

struct StreamInfo {
  QKRESULT result;
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
};

StreamInfo ReadInfo(const FilterCall& c) {
  StreamInfo info;
  info.result = DCT_GetStreamInfo(c.in, c.position, info.width, info.height, info.components, info.bits, info.space);
  return info;
}

// The input range in memory (the encoder reads its pixels from position 0).
std::vector<std::uint8_t> ReadRange(const FilterCall& c) {
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  return ReadBytes(c.in, static_cast<std::uint64_t>(c.Count32()));
}

QKRESULT Decode(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  const bool pnm = inv.Flag("pnm");
  const auto mode = inv.Integer("mode", INT32_MIN, INT32_MAX);
  const auto asked = inv.Integer("ColorSpace", 0, 5);
  if (mode && asked) throw UsageError("--mode and --ColorSpace do not go together");

  // Everything goes through memory first when a PNM header must lead.
  DSizedMemoryBlock pixels;
  pixels.Create(0, 0);
  QKIO* sink = pnm ? static_cast<QKIO*>(&pixels) : c.out;
  StreamInfo info = ReadInfo(c);
  if (info.result < 0) return info.result;
  std::uint32_t components = info.components;
  bool bgr = false;
  QKRESULT result;
  if (mode) {
    if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
    if (DCDDecode(sink, c.in, static_cast<int>(*mode)) != 1) return pdfcodecs::rc::kJpegFailure;
    result = 0;
    if (*mode != 0 && components == 4) components = 3;
    bgr = *mode == 0 && info.space == JPEG_CS_RGB;
  } else {
    JPEG_COLOR_SPACE space = asked ? static_cast<JPEG_COLOR_SPACE>(*asked)
                             : info.components == 1 ? JPEG_CS_GRAYSCALE
                             : info.components == 3 ? JPEG_CS_RGB
                                                    : JPEG_CS_CMYK;
    if (asked) components = space == JPEG_CS_GRAYSCALE ? 1 : space == JPEG_CS_CMYK || space == JPEG_CS_YCCK ? 4 : 3;
    bgr = space == JPEG_CS_RGB;
    result = DCT_DecodeImage(sink, c.in, c.position, space);
  }
  if (result < 0 || !pnm) return result;

  if (components != 1 && components != 3) throw UsageError("--pnm needs grey or RGB output");
  std::uint8_t* data = pixels.GetDataPtr();
  const std::size_t size = static_cast<std::size_t>(pixels.GetSize());
  if (bgr)
    for (std::size_t i = 0; i + 2 < size; i += 3) std::swap(data[i], data[i + 2]);
  if (QKRESULT failed = WriteBytes(c.out, PnmHeaderText(components == 1 ? '5' : '6', info.width, info.height)))
    return failed;
  if (QKRESULT failed = WriteBytes(c.out, data, size)) return failed;
  return result;
}

QKRESULT Encode(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  const auto quality = inv.Integer("quality", 0, 255).value_or(75);
  std::vector<std::uint8_t> input = ReadRange(c);
  std::uint32_t width, height, colors;
  std::size_t start = 0;
  if (inv.Flag("pnm")) {
    if (inv.Has("Columns") || inv.Has("Rows") || inv.Has("Colors"))
      throw UsageError("--pnm takes the size from the file");
    PnmHeader header;
    std::string error;
    if (!ParsePnmHeader(input.data(), input.size(), header, &error)) throw std::runtime_error(error);
    if (header.kind == '4' || header.maxval != 255) throw UsageError("--pnm needs an 8-bit PGM or PPM file");
    width = header.width;
    height = header.height;
    colors = header.Components();
    start = header.header_size;
  } else {
    const auto columns = inv.Integer("Columns", 1, UINT32_MAX);
    const auto rows = inv.Integer("Rows", 1, UINT32_MAX);
    if (!columns || !rows) throw UsageError("encode DCT needs --Columns and --Rows (or --pnm)");
    width = static_cast<std::uint32_t>(*columns);
    height = static_cast<std::uint32_t>(*rows);
    colors = static_cast<std::uint32_t>(inv.Integer("Colors", 1, 3).value_or(1));
    if (colors == 2) throw UsageError("--Colors must be 1 or 3");
  }
  QKMemoryReader pixels(input.data() + start, input.size() - start);
  return DCT_Encode(c.out, &pixels, width, height, static_cast<unsigned char>(colors),
                    static_cast<unsigned char>(quality));
}

QKRESULT Info(const FilterCall& c) {
  StreamInfo info = ReadInfo(c);
  if (info.result < 0) return info.result;
  std::fprintf(c.report, "width: %" PRIu32 "\nheight: %" PRIu32 "\ncomponents: %" PRIu32 "\nbits: %" PRIu32
                         "\ncolorspace: %s (%d)\n",
               info.width, info.height, info.components, info.bits, SpaceName(info.space),
               static_cast<int>(info.space));
  return 0;
}

}  // namespace

void RegisterDctFilters(std::vector<FilterEntry>& table) {
  FilterEntry dct;
  dct.name = "DCTDecode";
  dct.abbreviation = "DCT";
  dct.summary = "JPEG (8- and 12-bit decoding, baseline encoding)";
  dct.decode = Decode;
  dct.encode = Encode;
  dct.info = Info;
  dct.decode_options = {"ColorSpace", "mode", "pnm"};
  dct.encode_options = {"quality", "pnm", "Columns", "Rows", "Colors"};
  table.push_back(dct);
}

}  // namespace pdfcodec
