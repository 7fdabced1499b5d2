// Helpers for the JPEG 2000 tests: OpenJPEG called directly over bytes in
// memory (to make test images and to cross-check our output), the JPX filter
// functions run over memory streams, and a reader for binary PGM/PPM files.
#pragma once

#include <openjpeg.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdfcodecs/platform/result.h"

namespace j2ktest {

using Bytes = std::vector<std::uint8_t>;

struct ImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// One component of a test image: sampling, precision, sign and its samples
// (row-major, of the component's own size).
struct Component {
  std::uint32_t dx = 1, dy = 1, prec = 8;
  bool sgnd = false;
  std::vector<std::int32_t> samples;
};

// Encodes losslessly with OpenJPEG: width x height image of the components,
// with the given colour space, as JP2 or a raw code stream.
Bytes OpjEncode(std::uint32_t width, std::uint32_t height, const std::vector<Component>& comps,
                OPJ_COLOR_SPACE space, bool jp2);
// Decodes with OpenJPEG; null when it cannot.
Image OpjDecode(const Bytes& data);

struct Decoded {
  QKRESULT code = 0;
  Bytes pixels;
  std::uint32_t width = 0, height = 0;
  std::uint8_t components = 0;
};
// J2K_Decode over memory, the data starting at offset.
Decoded DecodeJpx(const Bytes& data, std::int64_t offset = 0);
struct Encoded {
  QKRESULT code = 0;
  Bytes data;
};
Encoded EncodeJpx(const Bytes& pixels, std::uint32_t width, std::uint32_t height, std::uint8_t components,
                  std::uint8_t rate);

// A binary PGM (P5) or PPM (P6) with comments, 8-bit samples.
struct Pnm {
  std::uint32_t width = 0, height = 0, components = 0;
  Bytes pixels;  // R,G,B for PPM
};
Pnm ReadPnm(const std::filesystem::path& path);

// Swaps the first and third byte of every 3-byte pixel (R,G,B <-> B,G,R).
Bytes SwapRedBlue(Bytes pixels);

}  // namespace j2ktest
