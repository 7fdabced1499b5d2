#include "jpeg2000/jpeg2000_color.h"

#include <algorithm>
#include <cstdint>

#include "frame/working_block.h"
#include "pdfcodecs/result_codes.h"

namespace pdfcodecs::jpeg2000 {
namespace {

constexpr std::uint32_t kMaxWrittenComponents = 64;
constexpr std::uint32_t kMaxPrecision = 31;  // what fits an OpenJPEG sample

// One component seen on the image's reference grid: the sample covering a
// grid point, unsigned, clamped to its precision.
class ComponentView {
 public:
  ComponentView(const opj_image_t& image, const opj_image_comp_t& c)
      : c_(c), x0_(image.x0), y0_(image.y0), max_((std::int64_t{1} << c.prec) - 1),
        offset_(c.sgnd ? std::int64_t{1} << (c.prec - 1) : 0) {}

  // Sample at image pixel (x, y), 0 <= value <= Max().
  std::int32_t At(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t column = Index(x0_ + x, c_.dx, c_.x0, c_.w);
    const std::uint32_t row = Index(y0_ + y, c_.dy, c_.y0, c_.h);
    const std::int64_t v = c_.data[static_cast<std::size_t>(row) * c_.w + column] + offset_;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, max_));
  }
  std::int32_t Max() const { return static_cast<std::int32_t>(max_); }
  std::uint32_t Precision() const { return c_.prec; }

 private:
  // The sample whose area holds grid coordinate g; edges clamp.
  static std::uint32_t Index(std::uint32_t g, std::uint32_t step, std::uint32_t first, std::uint32_t count) {
    const std::uint32_t i = g / step;
    return i < first ? 0 : std::min(i - first, count - 1);
  }

  const opj_image_comp_t& c_;
  std::uint32_t x0_, y0_;
  std::int64_t max_, offset_;
};

// Brings a sample of the given precision to 8 bits: shifted up below 8 bits,
// down above.
std::uint8_t ToByte(std::int32_t v, std::uint32_t precision) {
  return static_cast<std::uint8_t>(precision <= 8 ? v << (8 - precision) : v >> (precision - 8));
}

enum class Layout { kGrey, kRgb, kSycc, kYcc420 };

bool SameSampling(const opj_image_comp_t& a, const opj_image_comp_t& b) { return a.dx == b.dx && a.dy == b.dy; }

// Three 8-bit components, luma at full size and chroma halved both ways.
bool IsYcc420(const opj_image_t& image) {
  const opj_image_comp_t* c = image.comps;
  for (int i = 0; i < 3; ++i)
    if (c[i].prec != 8 || c[i].sgnd) return false;
  return c[0].dx == 1 && c[0].dy == 1 && c[1].dx == 2 && c[1].dy == 2 && SameSampling(c[1], c[2]);
}

// The pixel writer: fills one row at a time and hands it to Output_Write.
class RowWriter {
 public:
  RowWriter(JPEG2000& codec, std::size_t row_bytes) : codec_(codec), block_(row_bytes), bytes_(row_bytes) {}
  bool Ready() const { return block_.Allocated(); }
  std::uint8_t* Row() const { return block_.Data(); }
  bool Flush() { return codec_.Output_Write(reinterpret_cast<char*>(block_.Data()), static_cast<int>(bytes_)) ==
                        static_cast<int>(bytes_); }

 private:
  JPEG2000& codec_;
  frame::WorkingBlock block_;
  std::size_t bytes_;
};

// sYCC to RGB at the components' own precision (the full-range BT.601
// matrix of sYCC, IEC 61966-2-1 Amendment 1), products truncated as
// OpenJPEG's tools do.
void SyccToRgb(std::int64_t y, std::int64_t cb, std::int64_t cr, std::int64_t half, std::int64_t max,
               std::int32_t rgb[3]) {
  cb -= half;
  cr -= half;
  const auto channel = [max](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, max)); };
  rgb[0] = channel(y + static_cast<std::int64_t>(1.402 * static_cast<double>(cr)));
  rgb[1] = channel(y - static_cast<std::int64_t>(0.344 * static_cast<double>(cb) + 0.714 * static_cast<double>(cr)));
  rgb[2] = channel(y + static_cast<std::int64_t>(1.772 * static_cast<double>(cb)));
}

// 8-bit YCbCr 4:2:0 to B,G,R through normalised values, chroma centred on
// 127, each result clamped to 0..1 and truncated to a byte.
void Ycc420ToBgr(std::int32_t y_, std::int32_t cb_, std::int32_t cr_, std::uint8_t* bgr) {
  const double y = y_ / 255.0, cb = (cb_ - 127) / 255.0, cr = (cr_ - 127) / 255.0;
  const double b = y + 2 * 0.886 * cb;
  const double r = y + 2 * 0.701 * cr;
  const double g = (y - 0.114 * b - 0.299 * r) / 0.587;
  bgr[0] = static_cast<std::uint8_t>(std::clamp(b, 0.0, 1.0) * 255);
  bgr[1] = static_cast<std::uint8_t>(std::clamp(g, 0.0, 1.0) * 255);
  bgr[2] = static_cast<std::uint8_t>(std::clamp(r, 0.0, 1.0) * 255);
}

QKRESULT WriteGrey(JPEG2000& codec, const opj_image_t& image, std::uint32_t width, std::uint32_t height) {
  const ComponentView grey(image, image.comps[0]);
  const bool packed = grey.Precision() == 1;
  RowWriter out(codec, packed ? (std::size_t{width} + 7) / 8 : width);
  if (!out.Ready()) return rc::kJpeg2000Failure;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.Row();
    if (packed) {
      std::fill(row, row + (std::size_t{width} + 7) / 8, 0);
      for (std::uint32_t x = 0; x < width; ++x)
        if (grey.At(x, y) != 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    } else {
      for (std::uint32_t x = 0; x < width; ++x) row[x] = ToByte(grey.At(x, y), grey.Precision());
    }
    if (!out.Flush()) return rc::kJpeg2000Failure;
  }
  return rc::kDone;
}

QKRESULT WriteColour(JPEG2000& codec, const opj_image_t& image, Layout layout, std::uint32_t width,
                     std::uint32_t height) {
  const ComponentView c0(image, image.comps[0]), c1(image, image.comps[1]), c2(image, image.comps[2]);
  RowWriter out(codec, std::size_t{width} * 3);
  if (!out.Ready()) return rc::kJpeg2000Failure;
  const std::int64_t half = (std::int64_t{c0.Max()} + 1) / 2;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* bgr = out.Row();
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3) {
      std::int32_t v[3] = {c0.At(x, y), c1.At(x, y), c2.At(x, y)};
      if (layout == Layout::kYcc420) {
        Ycc420ToBgr(v[0], v[1], v[2], bgr);
        continue;
      }
      std::uint32_t precision[3] = {c0.Precision(), c1.Precision(), c2.Precision()};
      if (layout == Layout::kSycc) {
        std::int32_t rgb[3];
        SyccToRgb(v[0], v[1], v[2], half, c0.Max(), rgb);
        std::copy(rgb, rgb + 3, v);
        precision[1] = precision[2] = precision[0];
      }
      bgr[0] = ToByte(v[2], precision[2]);
      bgr[1] = ToByte(v[1], precision[1]);
      bgr[2] = ToByte(v[0], precision[0]);
    }
    if (!out.Flush()) return rc::kJpeg2000Failure;
  }
  return rc::kDone;
}

}  // namespace

QKRESULT WriteDecodedImage(JPEG2000& codec, const opj_image_t& image) {
  if (image.numcomps > kMaxWrittenComponents) return rc::kUnsupportedFormat;
  if (image.numcomps == 0 || !image.comps || image.x1 <= image.x0 || image.y1 <= image.y0)
    return rc::kWrapperFailure;
  for (std::uint32_t i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > kMaxPrecision)
      return rc::kWrapperFailure;
  }
  const std::uint32_t width = image.x1 - image.x0, height = image.y1 - image.y0;
  if (image.numcomps == 1) return WriteGrey(codec, image, width, height);
  if (image.numcomps != 3) return rc::kUnsupportedFormat;

  const opj_image_comp_t* c = image.comps;
  Layout layout = Layout::kRgb;
  if (IsYcc420(image))
    layout = Layout::kYcc420;
  else if (image.color_space == OPJ_CLRSPC_SYCC || !SameSampling(c[0], c[1]) || !SameSampling(c[0], c[2]))
    layout = Layout::kSycc;  // sub-sampled chroma only ever comes with YCbCr
  return WriteColour(codec, image, layout, width, height);
}

}  // namespace pdfcodecs::jpeg2000
