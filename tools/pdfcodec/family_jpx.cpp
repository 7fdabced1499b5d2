// pdfcodec handlers for JPXDecode (JPEG 2000).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "colour_space_text.h"
#include "filter_table.h"
#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pixel_streams.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {


// R,G,B <-> B,G,R: the filter functions keep blue first.
void SwapRedBlue(std::uint8_t* pixels, std::size_t size) {
  for (std::size_t i = 0; i + 2 < size; i += 3) std::swap(pixels[i], pixels[i + 2]);
}

QKRESULT Decode(const FilterCall& c) {
  if (!c.invocation.Flag("pnm")) {
    std::uint32_t width = 0, height = 0;
    std::uint8_t components = 0;
    return J2K_Decode(c.out, c.in, &width, &height, &components, c.position);
  }
  // The image goes to memory first: the PNM header needs what it turned out
  // to be. (OpenJPEG holds the whole image while decoding anyway.)
  std::uint32_t width = 0, height = 0, n = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  QKRESULT r = J2K_GetStreamInfo(c.in, c.position, width, height, n, bits, space);
  if (r < 0) return r;
  DSizedMemoryBlock image;
  image.Create(0, 0);
  std::uint8_t components = 0;
  r = J2K_Decode(&image, c.in, &width, &height, &components, c.position);
  if (r < 0) return r;
  std::uint8_t* pixels = image.GetDataPtr();
  const auto size = static_cast<std::size_t>(image.GetSize());
  char kind;
  if (size == std::size_t{width} * height * 3) {
    kind = '6';
    SwapRedBlue(pixels, size);
  } else if (bits == 1 && size == (std::size_t{width} + 7) / 8 * height) {
    kind = '4';  // PBM: 1 is black, where the decoder sets bits for white
    for (std::size_t i = 0; i < size; ++i) pixels[i] = static_cast<std::uint8_t>(~pixels[i]);
  } else if (size == std::size_t{width} * height) {
    kind = '5';
  } else {
    throw std::runtime_error("the decoded image does not match its header");
  }
  if (QKRESULT failed = WriteBytes(c.out, PnmHeaderText(kind, width, height))) return failed;
  if (QKRESULT failed = WriteBytes(c.out, pixels, size)) return failed;
  return r;
}

// The samples stream from the input to the encoder, which takes colour as
// B, G, R; OpenJPEG itself then holds the whole image.
QKRESULT Encode(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  // Without --rate nothing is lost; --rate 100 asks for the raw size.
  const auto rate = static_cast<std::uint8_t>(inv.Integer("rate", 0, 255).value_or(0));
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  PnmHeader header;
  if (inv.Flag("pnm")) {
    for (const char* key : {"Columns", "Rows", "Colors"})
      if (inv.Has(key)) throw UsageError(std::string("--") + key + " comes from the PNM header with --pnm");
    header = ReadPnmHeader(c.in);
    if (header.kind == '4') throw UsageError("JPX encodes PGM and PPM images");
  } else {
    // Raw samples; by default the whole input is one row of grey.
    const auto components = static_cast<std::uint32_t>(inv.Integer("Colors", 1, 3).value_or(1));
    if (components == 2) throw UsageError("--Colors takes 1 or 3 for JPX");
    const auto height = static_cast<std::uint32_t>(inv.Integer("Rows", 1, UINT32_MAX).value_or(1));
    const std::uint64_t per_column = std::uint64_t{components} * height;
    const auto width = static_cast<std::uint32_t>(inv.Integer("Columns", 1, UINT32_MAX).value_or(c.length / per_column));
    if (per_column * width == 0 || per_column * width > c.length)
      throw UsageError("the input holds fewer samples than --Columns x --Rows x --Colors");
    header.kind = components == 3 ? '6' : '5';
    header.width = width;
    header.height = height;
    header.maxval = 255;
  }
  // PPM pixels come as R, G, B; raw colour samples are B, G, R already.
  RequireSamples(c, header);
  PnmSampleReader source(c.in, header, /*swap_red_blue=*/inv.Flag("pnm"));
  return J2K_Encode(c.out, &source, header.width, header.height, static_cast<std::uint8_t>(header.Components()), rate);
}

QKRESULT Info(const FilterCall& c) {
  std::uint32_t width = 0, height = 0, components = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  const QKRESULT r = J2K_GetStreamInfo(c.in, c.position, width, height, components, bits, space);
  if (r < 0) return r;
  std::fprintf(c.report, "width: %u\nheight: %u\ncomponents: %u\nbits: %u\ncolorspace: %s\n", width, height,
               components, bits, ColourSpaceText(space).c_str());
  return r;
}

}  // namespace

void RegisterJpxFilters(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "JPXDecode",
      .abbreviation = "JPX",
      .decode = Decode,
      .encode = Encode,
      .info = Info,
      .decode_options = {"pnm"},
      .encode_options = {"rate", "pnm", "Columns", "Rows", "Colors"},
      .summary =
          "JPEG 2000 images (OpenJPEG, which holds the whole image in memory); --pnm reads/writes PGM/PPM, decoded "
          "colour is B,G,R without it",
  });
}

}  // namespace pdfcodec
