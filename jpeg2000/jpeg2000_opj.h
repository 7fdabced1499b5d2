// OpenJPEG glue: streams over the JPEG2000 hooks, owners that release the
// library's objects on every path, and message handlers that stay silent
// (the library writes no log).
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <memory>

#include "pdfcodecs/jpeg2000/jpeg2000.h"

namespace pdfcodecs::jpeg2000 {

struct StreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using OpjStream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using OpjCodec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using OpjImage = std::unique_ptr<opj_image_t, ImageDeleter>;

// Where an OpenJPEG stream over the hooks stands; it must outlive the stream.
struct HookStreamState {
  JPEG2000* codec = nullptr;
  std::uint64_t position = 0;  // bytes from the start of the data (input) or of our output
};

// A reading stream over Input_Read/Input_Seek of length bytes, starting at
// the start of the data. Null when OpenJPEG cannot make it.
OpjStream MakeInputStream(HookStreamState& state, std::uint64_t length);
// A writing stream over Output_Write/Output_Seek.
OpjStream MakeOutputStream(HookStreamState& state);

// A codec whose messages go nowhere and that starts no threads.
OpjCodec MakeDecoder(OPJ_CODEC_FORMAT format);
OpjCodec MakeEncoder(OPJ_CODEC_FORMAT format);

// The number of bytes the input hooks can deliver from the start of the
// data, found by probing (the hooks report no size); at most 2^31.
std::uint64_t MeasureInputLength(JPEG2000& codec);

}  // namespace pdfcodecs::jpeg2000
