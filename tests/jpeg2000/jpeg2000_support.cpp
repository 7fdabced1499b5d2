/*
 * Connects OpenJPEG to byte vectors and runs the JPX filter functions over memory. A MemoryStream
 * points at a vector and keeps a position; the four callbacks read, write (growing the vector),
 * skip and seek on it, and MakeStream attaches them to an OpenJPEG stream that must be destroyed
 * before the MemoryStream or its vector goes away. OpjEncode and OpjDecode use such streams to
 * build test images and to cross-check output, DecodeJpx and EncodeJpx go through QKMemoryReader
 * and DSizedMemoryBlock, and ReadPnm parses binary PGM/PPM files.
 */
#include "jpeg2000_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "test_data.h"

namespace j2ktest {
namespace {

struct MemoryStream {
  // Not owned: the vector must outlive every stream made over it.
  Bytes* data;
  std::size_t pos = 0;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<MemoryStream*>(user);
  // At or past the end the callback returns (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream value;
  // otherwise a short read returns just the bytes left.
  if (m->pos >= m->data->size()) return static_cast<OPJ_SIZE_T>(-1);
  n = std::min<OPJ_SIZE_T>(n, m->data->size() - m->pos);
  std::memcpy(buffer, m->data->data() + m->pos, n);
  m->pos += n;
  return n;
}

OPJ_SIZE_T WriteMemory(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* m = static_cast<MemoryStream*>(user);
  // The vector grows only when a write goes past its end, so after a seek back the bytes are
  // overwritten in place.
  if (m->data->size() < m->pos + n) m->data->resize(m->pos + n);
  std::memcpy(m->data->data() + m->pos, buffer, n);
  m->pos += n;
  return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T n, void* user) {
  // Skip and seek move only the position; a read from beyond the end then reports end of stream,
  // and a write resizes the vector to reach it.
  static_cast<MemoryStream*>(user)->pos += n;
  return n;
}

OPJ_BOOL SeekMemory(OPJ_OFF_T pos, void* user) {
  static_cast<MemoryStream*>(user)->pos = static_cast<std::size_t>(pos);
  return OPJ_TRUE;
}

opj_stream_t* MakeStream(MemoryStream& m, bool input) {
  // 1 << 16 is the stream's buffer size in bytes; the second argument picks a read or a write
  // stream.
  opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  opj_stream_set_user_data(s, &m, nullptr);
  // The length is the vector's size at this moment: the whole input when decoding, 0 for the empty
  // output vector of OpjEncode.
  opj_stream_set_user_data_length(s, m.data->size());
  if (input) opj_stream_set_read_function(s, ReadMemory);
  else opj_stream_set_write_function(s, WriteMemory);
  opj_stream_set_skip_function(s, SkipMemory);
  opj_stream_set_seek_function(s, SeekMemory);
  return s;
}

// Discards OpenJPEG's error, warning and info messages so the tests print nothing.
void Quiet(const char*, void*) {}

}  // namespace

Bytes OpjEncode(std::uint32_t width, std::uint32_t height, const std::vector<Component>& comps,
                OPJ_COLOR_SPACE space, bool jp2) {
  std::vector<opj_image_cmptparm_t> parts(comps.size());
  for (std::size_t i = 0; i < comps.size(); ++i) {
    // Zeroing first means every field not set below starts at 0.
    std::memset(&parts[i], 0, sizeof parts[i]);
    parts[i].dx = comps[i].dx;
    parts[i].dy = comps[i].dy;
    // Sizes round up: width 4 with dx 2 gives 2 columns, width 5 gives 3.
    parts[i].w = (width + comps[i].dx - 1) / comps[i].dx;
    parts[i].h = (height + comps[i].dy - 1) / comps[i].dy;
    parts[i].prec = comps[i].prec;
    parts[i].sgnd = comps[i].sgnd;
  }
  Image image(opj_image_create(static_cast<OPJ_UINT32>(comps.size()), parts.data(), space));
  // The image area is the full width x height, while each component holds only its sub-sampled w x
  // h.
  image->x1 = width;
  image->y1 = height;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    // Each component must supply exactly w x h samples; this checks the count before the samples
    // are copied into the image.
    EXPECT_EQ(comps[i].samples.size(), std::size_t{parts[i].w} * parts[i].h);
    std::copy(comps[i].samples.begin(), comps[i].samples.end(), image->comps[i].data);
  }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  // Two resolution levels and no multiple-component transform, so the components are coded as
  // given.
  p.numresolution = 2;
  p.tcp_mct = 0;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_info_handler(codec, Quiet, nullptr);
  Bytes out;
  MemoryStream m{&out};
  opj_stream_t* s = MakeStream(m, false);
  // The && chain stops at the first failing step; the stream and codec are destroyed either way,
  // and out holds whatever was written.
  const bool ok = opj_setup_encoder(codec, &p, image.get()) && opj_start_compress(codec, image.get(), s) &&
                  opj_encode(codec, s) && opj_end_compress(codec, s);
  EXPECT_TRUE(ok) << "OpenJPEG could not encode the test image";
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  return out;
}

Image OpjDecode(const Bytes& data) {
  // The stream needs a non-const vector, so decoding works on a copy of the caller's bytes.
  Bytes copy = data;
  MemoryStream m{&copy};
  // A JP2 file's signature box has the type 'jP  ' at bytes 4 to 7; anything else, including input
  // under 8 bytes, is decoded as a raw code stream.
  const bool jp2 = data.size() >= 8 && std::memcmp(data.data() + 4, "jP  ", 4) == 0;
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_set_error_handler(codec, Quiet, nullptr);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_info_handler(codec, Quiet, nullptr);
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  opj_setup_decoder(codec, &p);
  opj_stream_t* s = MakeStream(m, true);
  opj_image_t* raw = nullptr;
  bool ok = opj_read_header(s, codec, &raw);
  // From here image owns raw, so it is freed whether or not the later steps succeed.
  Image image(raw);
  ok = ok && opj_decode(codec, s, image.get()) && opj_end_decompress(codec, s);
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  // A failed decode returns null rather than a partly filled image.
  if (!ok) image.reset();
  return image;
}

Decoded DecodeJpx(const Bytes& data, std::int64_t offset) {
  QKMemoryReader in(data.data(), data.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  Decoded d;
  d.code = J2K_Decode(&out, &in, &d.width, &d.height, &d.components, offset);
  // Pixels are copied out only when the block has a data pointer, so pixels can stay empty after a
  // failure.
  if (out.GetDataPtr()) d.pixels.assign(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
  return d;
}

Encoded EncodeJpx(const Bytes& pixels, std::uint32_t width, std::uint32_t height, std::uint8_t components,
                  std::uint8_t rate) {
  QKMemoryReader in(pixels.data(), pixels.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  Encoded e;
  e.code = J2K_Encode(&out, &in, width, height, components, rate);
  if (out.GetDataPtr()) e.data.assign(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
  return e;
}

Pnm ReadPnm(const std::filesystem::path& path) {
  Bytes file = testsupport::ReadFile(path);
  std::size_t pos = 0;
  // Skips white space and comments running from '#' to the end of the line; a token ends at the
  // next white space, and pos is left on that byte.
  auto next_token = [&]() {
    std::string token;
    while (pos < file.size()) {
      const char c = static_cast<char>(file[pos]);
      if (c == '#') {
        while (pos < file.size() && file[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!token.empty()) break;
        ++pos;
      } else {
        token += c;
        ++pos;
      }
    }
    return token;
  };
  Pnm pnm;
  const std::string magic = next_token();
  // Any magic other than P6 counts as one component; a wrong magic is only reported and parsing
  // goes on.
  pnm.components = magic == "P6" ? 3 : 1;
  EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
  pnm.width = static_cast<std::uint32_t>(std::stoul(next_token()));
  pnm.height = static_cast<std::uint32_t>(std::stoul(next_token()));
  // Only maxval 255 is expected, so each sample is a single byte.
  EXPECT_EQ(next_token(), "255") << path;
  ++pos;  // the single white-space byte before the samples
  pnm.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
  EXPECT_EQ(pnm.pixels.size(), std::size_t{pnm.width} * pnm.height * pnm.components) << path;
  return pnm;
}

Bytes SwapRedBlue(Bytes pixels) {
  // The bound i + 2 < size stops before a partial pixel at the end, which is left as it is.
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

}  // namespace j2ktest
