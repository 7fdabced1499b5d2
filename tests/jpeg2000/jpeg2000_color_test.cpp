/*
 * Checks how the JPX decoder turns OpenJPEG-encoded components of a 4 x 2 image into 8-bit grey or
 * B,G,R bytes. Each case builds its components with Filled, encodes them losslessly through
 * OpjEncode as JP2 or a raw code stream, runs DecodeJpx and compares both the result code and the
 * pixel bytes. The cases cover precisions from 4 to 16 bits, signed samples, sub-sampled
 * components, sYCC and YCbCr layouts, and a component count that is refused.
 */
#include <gtest/gtest.h>

#include "jpeg2000_support.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace j2ktest;
namespace rc = pdfcodecs::rc;

Component Filled(std::uint32_t w, std::uint32_t h, std::int32_t value, std::uint32_t prec = 8,
                 std::uint32_t dx = 1, std::uint32_t dy = 1, bool sgnd = false) {
  Component c;
  c.dx = dx;
  c.dy = dy;
  c.prec = prec;
  c.sgnd = sgnd;
  // Each dimension rounds up by its sub-sampling: w 4, h 2, dx 2, dy 2 gives 2 x 1 = 2 samples,
  // all set to value.
  c.samples.assign(std::size_t{(w + dx - 1) / dx} * ((h + dy - 1) / dy), value);
  return c;
}

Bytes Repeat(const Bytes& pixel, std::size_t times) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

// Images OpenJPEG writes losslessly, and the bytes our decoder must give:
// precision brought to 8 bits, sYCC turned into B,G,R.
TEST(JpxColour, LayoutsAndPrecisions) {
  Component half_grey = Filled(4, 2, 0);
  // Filled made 8 samples for 1 x 1 sampling; with dx 2 the component is 2 x 2, so the next line
  // replaces them with 4.
  half_grey.dx = 2;
  half_grey.samples = {10, 20, 30, 40};  // 2 x 2 samples spread over 4 x 2 pixels
  // With dx and dy of 2 the component holds one sample per 2 x 2 block: 127 for the left block,
  // 255 for the right.
  Component red_right = Filled(4, 2, 127, 8, 2, 2);
  red_right.samples = {127, 255};
  struct Case {
    const char* what;
    std::vector<Component> comps;
    OPJ_COLOR_SPACE space;
    bool jp2;
    QKRESULT code;
    Bytes expected;  // for the 4 x 2 image
  };
  // Worked expectations: 0xABC at 12 bits keeps 0xAB, 0xA at 4 bits becomes 0xA0, signed -100 plus
  // 128 gives 28, and 12-bit R,G,B of 0x123, 0x456, 0x789 come out as B,G,R 0x78, 0x45, 0x12.
  const Case cases[] = {
      {"12-bit grey keeps its high bits", {Filled(4, 2, 0xABC, 12)}, OPJ_CLRSPC_GRAY, false, rc::kDone,
       Bytes(8, 0xAB)},
      {"16-bit grey", {Filled(4, 2, 0xFFFF, 16)}, OPJ_CLRSPC_GRAY, false, rc::kDone, Bytes(8, 0xFF)},
      {"4-bit grey is shifted up", {Filled(4, 2, 0xA, 4)}, OPJ_CLRSPC_GRAY, false, rc::kDone, Bytes(8, 0xA0)},
      {"signed 8-bit grey is offset", {Filled(4, 2, -100, 8, 1, 1, true)}, OPJ_CLRSPC_GRAY, false, rc::kDone,
       Bytes(8, 28)},
      {"sub-sampled grey fills the image area", {half_grey}, OPJ_CLRSPC_GRAY, false, rc::kDone,
       {10, 10, 20, 20, 30, 30, 40, 40}},
      {"12-bit RGB",
       {Filled(4, 2, 0x123, 12), Filled(4, 2, 0x456, 12), Filled(4, 2, 0x789, 12)},
       OPJ_CLRSPC_SRGB, true, rc::kDone, Repeat({0x78, 0x45, 0x12}, 8)},
      {"4-bit RGB", {Filled(4, 2, 1, 4), Filled(4, 2, 2, 4), Filled(4, 2, 3, 4)}, OPJ_CLRSPC_SRGB, false,
       rc::kDone, Repeat({0x30, 0x20, 0x10}, 8)},
      {"sYCC 4:4:4 in a JP2", {Filled(4, 2, 76), Filled(4, 2, 85), Filled(4, 2, 255)}, OPJ_CLRSPC_SYCC, true,
       rc::kDone, Repeat({0, 1, 254}, 8)},
      {"YCbCr 4:2:2", {Filled(4, 2, 76), Filled(4, 2, 85, 8, 2, 1), Filled(4, 2, 255, 8, 2, 1)},
       OPJ_CLRSPC_UNSPECIFIED, false, rc::kDone, Repeat({0, 1, 254}, 8)},
      {"YCbCr 4:2:0, chroma shared by 2 x 2 pixels",
       {Filled(4, 2, 76), Filled(4, 2, 85, 8, 2, 2), red_right},
       OPJ_CLRSPC_UNSPECIFIED, false, rc::kDone,
       Repeat({1, 90, 76, 1, 90, 76, 1, 0, 255, 1, 0, 255}, 2)},
      {"12-bit YCbCr 4:2:0 goes through sYCC",
       {Filled(4, 2, 76 * 16, 12), Filled(4, 2, 85 * 16, 12, 2, 2), Filled(4, 2, 255 * 16, 12, 2, 2)},
       OPJ_CLRSPC_UNSPECIFIED, false, rc::kDone, Repeat({0, 0, 254}, 8)},
      {"two components", {Filled(4, 2, 1), Filled(4, 2, 2)}, OPJ_CLRSPC_UNSPECIFIED, false, rc::kUnsupportedFormat,
       {}},
  };
  for (const Case& c : cases) {
    // Tags each failure with the case's text; the two-component case expects no pixels at all.
    SCOPED_TRACE(c.what);
    const Bytes data = OpjEncode(4, 2, c.comps, c.space, c.jp2);
    const Decoded d = DecodeJpx(data);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.pixels, c.expected);
  }
}

}  // namespace
