// pdfcodec handlers for DCT (JPEG).
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dct_own_engine.h"
#include "colour_space_text.h"
#include "filter_table.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/jpeg/jpeg_core_io.h"
#include "pdfcodecs/result_codes.h"
#include "pixel_streams.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

// Header facts from DCT_GetStreamInfo; result has no initialiser and is set only by ReadInfo, so
// the other fields mean something only after result is checked to be non-negative.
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

// The source colour space that --ColorTransform names for the stream's
// component count (JPEG_CS_UNKNOWN: as the markers say).
JPEG_COLOR_SPACE SourceSpace(const Invocation& inv, std::uint32_t components) {
  const auto transform = inv.Integer("ColorTransform", 0, 1);
  // Without --ColorTransform the markers decide; 1 means transformed samples (YCbCr or YCCK), 0
  // plain RGB or CMYK. Example: 3 components with --ColorTransform 1 give JPEG_CS_YCBCR, while 1
  // or 2 components ignore the option.
  if (!transform) return JPEG_CS_UNKNOWN;
  if (components == 3) return *transform ? JPEG_CS_YCBCR : JPEG_CS_RGB;
  if (components == 4) return *transform ? JPEG_CS_YCCK : JPEG_CS_CMYK;
  return JPEG_CS_UNKNOWN;
}

// What DCT_DecodeImage and DCDDecode do, on an object the tool sets up
// (source colour space) and asks afterwards (did the data end early).
QKRESULT DecodeThroughCore(const FilterCall& c, QKIO* sink, std::optional<std::int64_t> mode, JPEG_COLOR_SPACE space,
                           JPEG_COLOR_SPACE source, bool* ended_early) {
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  // A mode of 0 is passed when none is given; the source space is set before any read so that it
  // applies to the whole decode.
  JPEG_CoreIO io(sink, c.in, mode ? static_cast<int>(*mode) : 0);
  io.SetSourceColorSpace(source);
  QKRESULT result;
  // With --mode the page info must come back as kDone before Decode runs; any failure on the way,
  // or one the object recorded, collapses to kJpegFailure, and success becomes 0.
  if (mode) {
    std::uint32_t color = 0, width = 0, height = 0;
    result = io.ReadPageInfo(&color, &width, &height) == pdfcodecs::rc::kDone
                 ? io.Decode(static_cast<int>(*mode), 0xFFFFFFFFu)
                 : pdfcodecs::rc::kJpegFailure;
    result = result == pdfcodecs::rc::kDone && !io.FirstFailure() ? 0 : pdfcodecs::rc::kJpegFailure;
  } else {
    result = io.DecodeImage(c.in, sink, space);
    // A non-negative result still gives way to the first failure the object recorded, so a partly
    // failed decode is not reported as success.
    if (result >= 0 && io.FirstFailure()) result = io.FirstFailure();
  }
  *ended_early = io.InputEndedEarly();
  return result;
}

// --engine own picks the library's own decoder; libjpeg is the default.
bool OwnEngine(const Invocation& inv) {
  const auto engine = inv.Text("engine");
  // Absent or libjpeg keeps the default; own refuses the options only the libjpeg path reads, and
  // any other value is a usage error.
  if (!engine || *engine == "libjpeg") return false;
  if (*engine != "own") throw UsageError("--engine takes own or libjpeg");
  for (const char* key : {"ColorSpace", "ColorTransform", "mode"})
    if (inv.Has(key)) throw UsageError(std::string("--") + key + " does not go with --engine own");
  return true;
}

QKRESULT Decode(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  if (OwnEngine(inv)) return DecodeWithOwnEngine(c);
  if (inv.Has("rect")) throw UsageError("--rect needs --engine own");
  const bool pnm = inv.Flag("pnm");
  const auto mode = inv.Integer("mode", INT32_MIN, INT32_MAX);
  const auto asked = inv.Integer("ColorSpace", 0, 5);
  // --mode decodes through ReadPageInfo and Decode, --ColorSpace through DecodeImage, so the two
  // cannot be combined.
  if (mode && asked) throw UsageError("--mode and --ColorSpace do not go together");

  StreamInfo info = ReadInfo(c);
  if (info.result < 0) return info.result;
  const JPEG_COLOR_SPACE source = SourceSpace(inv, info.components);
  std::uint32_t components = info.components;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  bool bgr = false;
  if (mode) {
    // A non-zero mode yields three components from four-component input; mode 0 marks the rows as
    // BGR when the named source, or else the markers' space, is RGB.
    if (*mode != 0 && components == 4) components = 3;
    bgr = *mode == 0 && (source != JPEG_CS_UNKNOWN ? source : info.space) == JPEG_CS_RGB;
  } else {
    // Default output space follows the component count: 1 grey, 3 RGB, anything else CMYK, so a
    // 2-component stream is asked for CMYK.
    space = asked ? static_cast<JPEG_COLOR_SPACE>(*asked)
            : info.components == 1 ? JPEG_CS_GRAYSCALE
            : info.components == 3 ? JPEG_CS_RGB
                                   : JPEG_CS_CMYK;
    // An explicit --ColorSpace sets the output component count: grey 1, CMYK or YCCK 4, others 3.
    if (asked) components = space == JPEG_CS_GRAYSCALE ? 1 : space == JPEG_CS_CMYK || space == JPEG_CS_YCCK ? 4 : 3;
    bgr = space == JPEG_CS_RGB;
  }

  // The header's size is known before decoding: with --pnm the PNM header
  // goes first and the rows stream after it, R and B put back in order on
  // the way.
  QKIO* sink = c.out;
  RedBlueSwappingWriter swapper(c.out);
  if (pnm) {
    // Checked before any byte is written, so a rejected --pnm leaves the output empty; a
    // four-component result has no PGM or PPM form.
    if (components != 1 && components != 3) throw UsageError("--pnm needs grey or RGB output");
    if (QKRESULT failed = WriteBytes(c.out, PnmHeaderText(components == 1 ? '5' : '6', info.width, info.height)))
      return failed;
    if (bgr) sink = &swapper;
  }
  bool ended_early = false;
  QKRESULT result = DecodeThroughCore(c, sink, mode, space, source, &ended_early);
  // Finish passes on what the swapper still holds; its failure replaces only a successful result,
  // never an earlier error.
  if (sink == &swapper)
    if (QKRESULT failed = swapper.Finish(); failed && result >= 0) result = failed;
  if (result >= 0 && ended_early)
    std::fprintf(stderr, "pdfcodec: warning: the JPEG data end early; the rest of the image is filled in\n");
  return result;
}

// A PNM file's samples, or with --Columns/--Rows/--Colors raw 8-bit
// samples, streamed to the encoder as it reads its rows.
QKRESULT Encode(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  const auto quality = inv.Integer("quality", 0, 255).value_or(75);
  if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  PnmHeader header;
  if (inv.Flag("pnm")) {
    if (inv.Has("Columns") || inv.Has("Rows") || inv.Has("Colors"))
      throw UsageError("--pnm takes the size from the file");
    header = ReadPnmHeader(c.in);
    if (header.kind == '4') throw UsageError("--pnm needs a PGM or PPM file");
  } else {
    const auto columns = inv.Integer("Columns", 1, UINT32_MAX);
    const auto rows = inv.Integer("Rows", 1, UINT32_MAX);
    if (!columns || !rows) throw UsageError("encode DCT needs --Columns and --Rows (or --pnm)");
    const auto colors = inv.Integer("Colors", 1, 3).value_or(1);
    // 2 passes the range check but has no PNM kind, so it is refused; 1 gives P5 grey and 3 gives
    // P6 RGB.
    if (colors == 2) throw UsageError("--Colors must be 1 or 3");
    header.kind = colors == 3 ? '6' : '5';
    header.width = static_cast<std::uint32_t>(*columns);
    header.height = static_cast<std::uint32_t>(*rows);
    header.maxval = 255;
  }
  RequireSamples(c, header);
  PnmSampleReader pixels(c.in, header, false);
  return DCT_Encode(c.out, &pixels, header.width, header.height, static_cast<unsigned char>(header.Components()),
                    static_cast<unsigned char>(quality));
}

QKRESULT Info(const FilterCall& c) {
  // Info prints only what DCT_GetStreamInfo reads from the header, one field per line.
  if (OwnEngine(c.invocation)) return InfoWithOwnEngine(c);
  StreamInfo info = ReadInfo(c);
  if (info.result < 0) return info.result;
  std::fprintf(c.report, "width: %" PRIu32 "\nheight: %" PRIu32 "\ncomponents: %" PRIu32 "\nbits: %" PRIu32
                         "\ncolorspace: %s\n",
               info.width, info.height, info.components, info.bits, ColourSpaceText(info.space).c_str());
  return 0;
}

}  // namespace

// Each options list names what that operation accepts, so engine appears for decode and info but
// rect only for decode.
void RegisterDctFilters(std::vector<FilterEntry>& table) {
  table.push_back({
      .name = "DCTDecode",
      .abbreviation = "DCT",
      .decode = Decode,
      .encode = Encode,
      .info = Info,
      .decode_options = {"ColorSpace", "ColorTransform", "mode", "pnm", "engine", "rect"},
      .encode_options = {"quality", "pnm", "Columns", "Rows", "Colors"},
      .info_options = {"engine"},
      .summary = "JPEG (8- and 12-bit decoding, baseline encoding)",
  });
}

}  // namespace pdfcodec
