#include "pdfcodecs/jpeg2000/jpeg2000.h"

#include <algorithm>
#include <cstring>

#include "jpeg2000/jpeg2000_color.h"
#include "jpeg2000/jpeg2000_header.h"
#include "jpeg2000/jpeg2000_markers.h"
#include "jpeg2000/jpeg2000_opj.h"
#include "pdfcodecs/result_codes.h"

using namespace pdfcodecs;
using namespace pdfcodecs::jpeg2000;

namespace {

// OpenJPEG's default number of resolution levels; fewer for small images,
// which cannot be halved that often.
constexpr std::uint32_t kDefaultResolutions = 6;

std::uint32_t ResolutionsFor(std::uint32_t width, std::uint32_t height) {
  std::uint32_t levels = 1;
  const std::uint32_t side = std::min(width, height);
  while (levels < kDefaultResolutions && (side >> levels) > 0) ++levels;
  return levels;
}

}  // namespace

int JPEG2000::Input_Read(char*, int) { return 0; }
std::int32_t JPEG2000::Input_Seek(std::int32_t, int) { return 0; }
int JPEG2000::Output_Write(char*, int) { return 0; }
std::int32_t JPEG2000::Output_Seek(std::int32_t, int) { return 0; }

JPEG2000_Fmt JPEG2000::GetFormat() {
  std::uint8_t head[8];
  const int got = Input_Read(reinterpret_cast<char*>(head), sizeof head);
  if (got > 0) Input_Seek(-got, 1);  // leave the position as it was
  if (got >= 8 && (std::uint32_t{head[4]} << 24 | std::uint32_t{head[5]} << 16 | std::uint32_t{head[6]} << 8 |
                   head[7]) == kBoxSignature)
    return JPEG2000_FMT_JP2;
  if (got >= 2 && (head[0] << 8 | head[1]) == kMarkerSoc) return JPEG2000_FMT_CODESTREAM;
  return JPEG2000_FMT_UNKNOWN;
}

QKRESULT JPEG2000::Decode() {
  // Every size OpenJPEG would allocate for is checked against the data first.
  const std::uint64_t length = MeasureInputLength(*this);
  CodestreamPlan plan;
  if (QKRESULT refused = PlanDecode(*this, length, plan)) return refused;
  if (Input_Seek(0, 0) != 0) return rc::kWrapperFailure;

  HookStreamState state{this};
  OpjStream stream = MakeInputStream(state, length);
  if (!stream) return rc::kOutOfMemory;
  OpjCodec codec = MakeDecoder(plan.format == JPEG2000_FMT_JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!codec) return rc::kOutOfMemory;
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return rc::kWrapperFailure;

  opj_image_t* header = nullptr;
  const bool read = opj_read_header(stream.get(), codec.get(), &header);
  OpjImage image(header);
  if (!read || !image) return rc::kWrapperFailure;
  if (!opj_decode(codec.get(), stream.get(), image.get())) return rc::kWrapperFailure;
  // Whatever follows the last tile (a missing EOC, trailing bytes) does not
  // spoil an image that is complete.
  opj_end_decompress(codec.get(), stream.get());
  return WriteDecodedImage(*this, *image);
}

QKRESULT JPEG2000::Encode(JPEG2000_Fmt format, std::uint32_t width, std::uint32_t height,
                          std::uint32_t bits_per_pixel, std::uint32_t components, std::uint8_t* data,
                          std::uint32_t rate) {
  if (!data) return rc::kInvalidArgument;
  if (bits_per_pixel != 1 && bits_per_pixel != 8 && bits_per_pixel != 24) return rc::kUnsupportedFormat;
  if ((components != 1 && components != 3) || (format != JPEG2000_FMT_JP2 && format != JPEG2000_FMT_CODESTREAM))
    return rc::kUnsupportedFormat;
  if (width == 0 || height == 0) return rc::kInvalidArgument;  // no image to code

  HookStreamState state{this};
  OpjStream stream = MakeOutputStream(state);
  if (!stream) return rc::kOutOfMemory;

  const std::uint32_t precision = bits_per_pixel == 1 ? 1 : 8;
  opj_image_cmptparm_t parts[3];
  std::memset(parts, 0, sizeof parts);
  for (std::uint32_t i = 0; i < components; ++i) {
    parts[i].dx = parts[i].dy = 1;
    parts[i].w = width;
    parts[i].h = height;
    parts[i].prec = precision;
  }
  OpjImage image(opj_image_create(components, parts, components == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY));
  if (!image) return rc::kOutOfMemory;
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;

  // Pixels come as B,G,R; the image holds R,G,B. One byte a sample, also at
  // precision 1, where any non-zero byte is a set sample.
  const std::size_t pixels = std::size_t{width} * height;
  for (std::uint32_t i = 0; i < components; ++i) {
    OPJ_INT32* target = image->comps[components - 1 - i].data;
    const std::uint8_t* source = data + i;
    for (std::size_t p = 0; p < pixels; ++p, source += components)
      target[p] = precision == 1 ? (*source != 0) : *source;
  }

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.numresolution = static_cast<int>(ResolutionsFor(width, height));
  // One quality layer sized rate percent of the raw image: OpenJPEG takes
  // that as a compression ratio over the raw size. Rate 0, a target of
  // nothing, asks for no target at all: every bit is kept (OpenJPEG's
  // ratio 0).
  parameters.tcp_numlayers = 1;
  parameters.cp_disto_alloc = 1;
  parameters.tcp_rates[0] = rate == 0 ? 0.0f : 100.0f / static_cast<float>(rate);

  OpjCodec codec = MakeEncoder(format == JPEG2000_FMT_JP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  if (!codec) return rc::kOutOfMemory;
  if (!opj_setup_encoder(codec.get(), &parameters, image.get()) ||
      !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    return rc::kWrapperFailure;
  return rc::kDone;
}
