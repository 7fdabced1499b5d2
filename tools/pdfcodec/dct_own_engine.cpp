/*
 * Decodes or describes a JPEG input range with the library's DJFIFDecoder, driven by a loop in
 * which the decoder says whether it needs input or output. InputFeeder supplies 64 KiB blocks from
 * the FilterCall's range, and an output callback supplies buffers. DecodeWithOwnEngine writes
 * either the whole image through a series of linear buffers of whole pixels, or one --rect area
 * through a single buffer. With --pnm it writes a PGM, PPM or PAM header first and converts YCbCr,
 * YCCK and Adobe-inverted CMYK samples. Rows never decoded because the data ended early are
 * written as zeros, and InfoWithOwnEngine runs the decoder in header mode and prints the frame's
 * properties to the report stream.
 */
#include "dct_own_engine.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "colour_space_text.h"
#include "pdfcodecs/jpeg/jfif_decoder.h"
#include "pdfcodecs/result_codes.h"
#include "pnm.h"
#include "streams.h"

namespace pdfcodec {
namespace {

namespace rc = pdfcodecs::rc;

// Bytes read from the input per Feed.
constexpr std::uint32_t kInputBlock = 65536;

// Feeds the input range to the decoder block by block.
class InputFeeder {
 public:
  // Positions the input at the start of the range once; Feed then reads sequentially, so nothing
  // else may move the input while decoding.
  explicit InputFeeder(const FilterCall& c) : c_(c), block_(kInputBlock) {
    if (c.in->Seek(0, c.position) < 0) throw std::runtime_error("cannot seek the input");
  }
  // False at the end of the range.
  bool Feed(DJFIFDecoder& d) {
    // used_ counts the bytes already handed over, so reads never pass the range: a 100000-byte
    // range is fed as 65536 and then 34464 bytes, and the next call returns false. A read of zero
    // or fewer bytes also ends the feeding.
    const std::uint64_t left = c_.length - used_;
    if (left == 0) return false;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, block_.size()));
    const std::int64_t got = c_.in->Read(block_.data(), n);
    if (got <= 0) return false;
    used_ += static_cast<std::uint64_t>(got);
    // The same block is refilled on every call, so it must stay untouched between calls; Drive
    // calls Feed only when the decoder asks for more input.
    d.SetInputBuffer(block_.data(), static_cast<std::uint32_t>(got), 0xFFFFFFFF);
    return true;
  }

 private:
  // Held by reference, so the FilterCall has to outlive the feeder.
  const FilterCall& c_;
  std::vector<unsigned char> block_;
  std::uint64_t used_ = 0;
};

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// JFIF's YCbCr -> RGB, in 16.16 fixed point with rounding.
void YccToRgb(int y, int cb, int cr, std::uint8_t* rgb) {
  cb -= 128;
  cr -= 128;
  const int round = 1 << 15;
  // Example: y 100, cb 128, cr 228 leave cr at 100 after centring, so red is 100 + ((9188100 +
  // 32768) >> 16) = 240, green 100 - ((4680200 - 32768) >> 16) = 30, and blue 100 + (32768 >> 16)
  // = 100; Clamp keeps each value in 0..255.
  rgb[0] = Clamp(y + ((91881 * cr + round) >> 16));
  rgb[1] = Clamp(y - ((22554 * cb + 46802 * cr - round) >> 16));
  rgb[2] = Clamp(y + ((116130 * cb + round) >> 16));
}

// How --pnm turns the decoder's samples into the file's.
// (Every layout keeps the decoder's bytes per pixel.)
struct PnmLayout {
  std::string header;
  std::uint32_t out_components = 0;
};

// The header uses the size passed in, which is the clipped area's size. Gray becomes P5, YCbCr and
// RGB become P6, and CMYK and YCCK become a four-channel PAM; any other colour space is a usage
// error.
PnmLayout PnmFor(DJFIFDecoder::JColorSpace space, std::uint32_t width, std::uint32_t height) {
  switch (space) {
    case DJFIFDecoder::kGray: return {PnmHeaderText('5', width, height), 1};
    case DJFIFDecoder::kYCbCr:
    case DJFIFDecoder::kRGB: return {PnmHeaderText('6', width, height), 3};
    case DJFIFDecoder::kCMYK:
    case DJFIFDecoder::kYCCK:
      return {"P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                  "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n",
              4};
    default: throw UsageError("--pnm cannot show a JPEG with this colour space; decode without --pnm");
  }
}

// Converts whole pixels in place (the output never has more bytes per
// pixel than the input). Adobe's CMYK files store inverted values.
void ConvertPixels(DJFIFDecoder::JColorSpace space, bool adobe, std::uint8_t* p, std::size_t pixels) {
  switch (space) {
    case DJFIFDecoder::kYCbCr:
      // YccToRgb takes the three values by value, so writing the result over the same pixel is
      // harmless.
      for (std::size_t i = 0; i < pixels; ++i) YccToRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2], p + 3 * i);
      break;
    case DJFIFDecoder::kCMYK:
      // Non-Adobe CMYK is written as decoded.
      if (adobe)
        for (std::size_t i = 0; i < 4 * pixels; ++i) p[i] = static_cast<std::uint8_t>(255 - p[i]);
      break;
    case DJFIFDecoder::kYCCK:
      for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* q = p + 4 * i;
        std::uint8_t rgb[3];
        // Example: a non-Adobe pixel whose colour converts to RGB 255, 0, 0 is stored as 0, 255,
        // 255, with K unchanged.
        YccToRgb(q[0], q[1], q[2], rgb);
        // YCCK codes 255 - C, M, Y as colour; K as it is. Inverted (Adobe) files flip both.
        for (int k = 0; k < 3; ++k) q[k] = adobe ? rgb[k] : static_cast<std::uint8_t>(255 - rgb[k]);
        if (adobe) q[3] = static_cast<std::uint8_t>(255 - q[3]);
      }
      break;
    default: break;
  }
}

struct Rect {
  std::uint32_t left = 0, top = 0, width = 0, height = 0;
};

// The trailing %c makes sscanf return 5 when anything follows the four numbers, so "1,2,3,4x" is
// refused, as are a zero width or height and values above 32 bits.
Rect ParseRect(const std::string& text) {
  unsigned long v[4];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%lu,%lu,%lu,%lu%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4 || v[2] == 0 ||
      v[3] == 0 || v[0] > UINT32_MAX || v[1] > UINT32_MAX || v[2] > UINT32_MAX || v[3] > UINT32_MAX)
    throw UsageError("--rect takes LEFT,TOP,WIDTH,HEIGHT (whole numbers, width and height above 0)");
  return {static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]), static_cast<std::uint32_t>(v[2]),
          static_cast<std::uint32_t>(v[3])};
}

// Runs the decoder until it finishes, fails or the input ends; on_output is
// called whenever it asks for output space. Returns the last answer.
template <typename OnOutput>
QKRESULT Drive(DJFIFDecoder& d, InputFeeder& feeder, bool& input_ended, OnOutput&& on_output) {
  // When the feeder cannot meet a request for input, input_ended is set and kJfifNeedInput itself
  // is returned, so the caller can still write what was decoded. A negative answer from on_output
  // stops the loop at once; every other decoder result is returned as it is.
  for (;;) {
    const QKRESULT r = d.ProcessDecode();
    if (r == rc::kJfifNeedInput) {
      if (!feeder.Feed(d)) {
        input_ended = true;
        return r;
      }
    } else if (r == rc::kJfifNeedOutput) {
      if (QKRESULT failed = on_output(); failed < 0) return failed;
    } else {
      return r;
    }
  }
}

}  // namespace

QKRESULT DecodeWithOwnEngine(const FilterCall& c) {
  const Invocation& inv = c.invocation;
  const bool pnm = inv.Flag("pnm");
  const auto rect_text = inv.Text("rect");
  // A plain flag beside the rectangle: g++ 12 at -O3 misreads a std::optional
  // of it as possibly uninitialized.
  const bool asked = rect_text.has_value();
  const Rect asked_rect = asked ? ParseRect(*rect_text) : Rect{};

  DJFIFDecoder d;
  // Segments are applied and the image is decoded, not only the header as in InfoWithOwnEngine.
  d.SetFlags(0xFF, DJFIFDecoder::kFlagApplySegments | DJFIFDecoder::kFlagDecodeImage);
  InputFeeder feeder(c);
  bool input_ended = false;
  bool started = false;
  std::uint32_t width = 0, height = 0, nc = 0;
  Rect area{};
  PnmLayout layout;
  std::vector<std::uint8_t> buffer;
  // Used only without --rect: total is the image's byte count, and delivered is what has been
  // written so far.
  std::uint64_t total = 0, delivered = 0;  // linear output bytes

  // Writes n bytes of buffer (whole pixels), converted for --pnm.
  auto write = [&](std::size_t n) -> QKRESULT {
    // n must be a multiple of nc, since the conversion works on n / nc whole pixels.
    if (pnm) ConvertPixels(d.GetColorSpace(), d.IsAdobeMarkerFound(), buffer.data(), n / nc);
    return WriteBytes(c.out, buffer.data(), n);
  };
  auto on_output = [&]() -> QKRESULT {
    // The first request comes after the header has been read, so the size, component count and
    // colour space are known here. The rectangle is clipped to the image: a 100-pixel-wide image
    // with --rect 90,0,50,10 gets an area width of 10. A rectangle that starts outside the image
    // throws a UsageError out through Drive.
    if (!started) {
      started = true;
      width = d.WidthImage();
      height = d.HeightImage();
      nc = d.GetComponentsCount();
      area = asked ? asked_rect : Rect{0, 0, width, height};
      if (area.left >= width || area.top >= height) throw UsageError("--rect lies outside the image");
      area.width = std::min(area.width, width - area.left);
      area.height = std::min(area.height, height - area.top);
      if (pnm) {
        layout = PnmFor(d.GetColorSpace(), area.width, area.height);
        if (QKRESULT failed = WriteBytes(c.out, layout.header)) return failed;
      }
      // --rect: a single zeroed buffer of area.width * area.height * nc bytes is handed to the
      // decoder with the area's position and size.
      if (asked) {
        buffer.assign(std::size_t{area.width} * area.height * nc, 0);
        d.SetOutputBuffer(buffer.data(), area.width * nc, area.left, area.top, area.width, area.height);
        return 0;
      }
      // Without --rect the decoder fills a series of linear buffers, and each later request first
      // writes the buffer just filled.
      total = std::uint64_t{width} * height * nc;
      d.InitLinearOutputBuffer();
    } else if (!asked) {
      if (QKRESULT failed = write(buffer.size())) return failed;
      delivered += buffer.size();
    }
    // Whole pixels per buffer, so that --pnm converts each buffer alone.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t{nc} * 16384, total - delivered);
    // Buffers hold up to 16384 pixels: 640 x 480 RGB (921600 bytes) goes out as 18 buffers of
    // 49152 bytes and a last one of 36864. The buffer never has size zero, even when n is 0 once
    // everything has been handed out.
    buffer.assign(static_cast<std::size_t>(std::max<std::uint64_t>(n, 1)), 0);
    d.SetOutputBuffer(buffer.data(), static_cast<unsigned int>(n));
    return 0;
  };
  QKRESULT result = Drive(d, feeder, input_ended, on_output);
  // A failure returns before the padding and the warnings; what was already written stays written.
  if (result < 0) return result;
  // No output request means the decoder never reached image data.
  if (!started) {
    std::fprintf(stderr, "pdfcodec: the input holds no JPEG image data\n");
    return rc::kJfifFailure;
  }
  if (asked) {
    if (QKRESULT failed = write(buffer.size())) return failed;
  } else {
    // The last buffer, and past an early end the rows never decoded (zeros).
    if (QKRESULT failed = write(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - delivered))))
      return failed;
    // The last buffer counts only up to the image's total.
    delivered += std::min<std::uint64_t>(buffer.size(), total - delivered);
    // The remaining rows are written as zero-filled buffers of up to 16384 pixels until total is
    // reached.
    buffer.assign(std::size_t{nc} * 16384, 0);
    while (delivered < total) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - delivered));
      std::fill(buffer.begin(), buffer.end(), 0);
      if (QKRESULT failed = write(n)) return failed;
      delivered += n;
    }
  }
  // Both warnings leave the result at 0; the image is still written at full size.
  if (input_ended)
    std::fprintf(stderr, "pdfcodec: warning: the JPEG data end early; the rows not decoded are left zero\n");
  if (d.GetDataErrors())
    std::fprintf(stderr, "pdfcodec: warning: %" PRIu32 " places in the JPEG data could not be decoded\n",
                 d.GetDataErrors());
  return 0;
}

QKRESULT InfoWithOwnEngine(const FilterCall& c) {
  DJFIFDecoder d;
  // Header mode only; the output callback supplies no buffer and just answers 0.
  d.SetFlags(0xFF, DJFIFDecoder::kFlagHeaderMode);
  InputFeeder feeder(c);
  bool input_ended = false;
  const QKRESULT result = Drive(d, feeder, input_ended, [] { return QKRESULT{0}; });
  if (result < 0) return result;
  const std::uint32_t type = d.GetTypeJPEG();
  // Neither a type bit nor a width means no frame header was read.
  if (!(d.GetTypeJPEG() | d.WidthImage())) {
    std::fprintf(stderr, "pdfcodec: no JPEG frame header found\n");
    return rc::kJfifFailure;
  }
  std::string kinds;
  // Each set type bit adds its name, so the baseline and arithmetic bits give "baseline
  // arithmetic"; with no bit set the type is printed as (extended sequential).
  const std::pair<std::uint32_t, const char*> names[] = {
      {DJFIFDecoder::kTypeBaseline, "baseline"},     {DJFIFDecoder::kTypeProgressive, "progressive"},
      {DJFIFDecoder::kTypeLossless, "lossless"},     {DJFIFDecoder::kTypeDifferential, "differential"},
      {DJFIFDecoder::kTypeArithmetic, "arithmetic"}, {DJFIFDecoder::kTypeDhp, "DHP"}};
  for (const auto& [bit, name] : names)
    if (type & bit) kinds += std::string(kinds.empty() ? "" : " ") + name;
  std::fprintf(c.report,
               "width: %" PRIu32 "\nheight: %" PRIu32 "\ncomponents: %" PRIu32 "\nbits: %" PRIu32
               "\ncolorspace: %s\ndpi: %" PRIu32 " x %" PRIu32 "\ntype: 0x%02" PRIx32 " %s\n",
               d.WidthImage(), d.HeightImage(), d.GetComponentsCount(), d.GetBitsPerChannel(),
               ColourSpaceText(d.GetColorSpace()).c_str(), d.GetXDpi(), d.GetYDpi(), type,
               kinds.empty() ? "(extended sequential)" : kinds.c_str());
  return 0;
}

}  // namespace pdfcodec
