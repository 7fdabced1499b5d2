/*
 * Wraps libjpeg's compressor and decompressor over memory buffers, with an error manager that
 * longjmps back so a library error gives an empty result. Encoding applies the EncodeOptions
 * between jpeg_set_defaults and jpeg_start_compress, then writes one row per call. Decoding either
 * converts to a chosen colour space or returns the stream's own components unconverted. Test
 * pictures, PSNR, binary PNM reading and a red-blue swap complete the helpers.
 */
#include "libjpeg_reference.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <jpeglib.h>

#include "pnm.h"
#include "test_data.h"

namespace jpegtest {
namespace {

// pub comes first, so cinfo->err, which points at pub, can be cast back to the whole Error to
// reach jump.
struct Error {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Replaces libjpeg's default exit: any library error jumps back to the setjmp in the calling
// function.
void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Error*>(cinfo->err)->jump, 1); }
// Drops warnings and trace messages.
void Silent(j_common_ptr, int) {}

}  // namespace

Bytes LibjpegEncode(const Bytes& pixels, int width, int height, int components, int in_space,
                    const EncodeOptions& options) {
  jpeg_compress_struct c{};
  Error err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Silent;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  // setjmp returns 0 on the first pass and nonzero after ErrorExit; the error branch releases the
  // object and out and returns an empty vector.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &out, &out_size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = static_cast<J_COLOR_SPACE>(in_space);
  // jpeg_set_defaults picks its defaults from in_color_space, so that must be set first;
  // jpeg_set_colorspace then overrides the file's colour space.
  jpeg_set_defaults(&c);
  if (options.jpeg_space >= 0) jpeg_set_colorspace(&c, static_cast<J_COLOR_SPACE>(options.jpeg_space));
  // TRUE keeps quantization values within baseline's 8-bit limit.
  jpeg_set_quality(&c, options.quality, TRUE);
  if (components > 1) {
    // Only component 0 is changed; with the others left at 1x1, 2x2 gives 4:2:0.
    c.comp_info[0].h_samp_factor = options.h_sampling;
    c.comp_info[0].v_samp_factor = options.v_sampling;
  }
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_scan_info scans[4] = {};
  // Each scan carries one component and coefficients 0..63, making a sequential file; scans holds
  // four, hence the limit.
  if (options.scan_per_component && components <= 4) {
    for (int i = 0; i < components; ++i) {
      scans[i].comps_in_scan = 1;
      scans[i].component_index[0] = i;
      scans[i].Se = 63;
    }
    c.scan_info = scans;
    c.num_scans = components;
  }
  c.restart_in_rows = options.restart_rows;
  c.restart_interval = static_cast<unsigned>(options.restart_mcus);
  jpeg_start_compress(&c, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
  while (c.next_scanline < c.image_height) {
    // JSAMPROW is non-const; libjpeg only reads input rows.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest's buffer is allocated with malloc, so it is copied out and freed.
  Bytes result(out, out + out_size);
  std::free(out);
  return result;
}

namespace {
Decoded LibjpegDecodeWith(const Bytes& jpeg, int out_space, bool components_only) {
  jpeg_decompress_struct d{};
  Error err;
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Silent;
  Decoded result;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    return Decoded{};
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  if (out_space >= 0) d.out_color_space = static_cast<J_COLOR_SPACE>(out_space);
  if (components_only) {
    // components_only overrides any out_space, since it is set afterwards.
    d.out_color_space = d.jpeg_color_space;
    d.do_fancy_upsampling = FALSE;
    d.dct_method = JDCT_IFAST;
  }
  jpeg_start_decompress(&d);
  result.width = static_cast<int>(d.output_width);
  result.height = static_cast<int>(d.output_height);
  result.components = d.output_components;
  const std::size_t stride = static_cast<std::size_t>(d.output_width) * static_cast<std::size_t>(d.output_components);
  // The buffer is sized after jpeg_start_decompress, when output_width and output_components are
  // known.
  result.pixels.resize(stride * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = result.pixels.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  result.ok = true;
  return result;
}

}  // namespace

Decoded LibjpegDecode(const Bytes& jpeg, int out_space) { return LibjpegDecodeWith(jpeg, out_space, false); }

Decoded LibjpegDecodeComponents(const Bytes& jpeg) { return LibjpegDecodeWith(jpeg, -1, true); }

Bytes TestPicture(int width, int height, int components, unsigned seed) {
  Bytes p(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(components));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        // A sine in x times a cosine in y, shifted per component, plus ±12 on 40-pixel squares:
        // x=y=0, c=0, seed 1 gives 128+90*sin(1/23) ≈ 131.9, minus 12, so 119.
        const double v = 128 + 90 * std::sin((x + 7.0 * c + seed) / 23.0) * std::cos((y - 5.0 * c) / 31.0) +
                         ((x / 40 + y / 40) % 2 ? 12 : -12);
        p[i++] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
      }
  return p;
}

double Psnr(const Bytes& a, const Bytes& b) {
  // Mismatched sizes or empty input give 0, which fails any threshold.
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  // Identical data gives 99 in place of an infinite ratio.
  if (sum == 0) return 99;
  // A mean squared error of 1 gives 10*log10(65025) ≈ 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

Decoded ReadPnm(const std::filesystem::path& path) {
  Bytes file = testsupport::ReadFile(path);
  pdfcodec::PnmHeader header;
  Decoded result;
  if (!pdfcodec::ParsePnmHeader(file.data(), file.size(), header)) return result;
  result.width = static_cast<int>(header.width);
  result.height = static_cast<int>(header.height);
  result.components = static_cast<int>(header.Components());
  // The pixels are every byte after the header; their count is not checked against the size.
  result.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(header.header_size), file.end());
  result.ok = true;
  return result;
}

Bytes SwapRedBlue(const Bytes& rgb) {
  Bytes out = rgb;
  // The i + 2 < size test leaves a trailing partial triple as it is.
  for (std::size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i], out[i + 2]);
  return out;
}

}  // namespace jpegtest
