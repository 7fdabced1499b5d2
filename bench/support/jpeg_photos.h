// The 2048 x 1536 baseline and progressive JPEG photos the JPEG benchmarks
// decode, made once per program with libjpeg's compressor (quality 85,
// 4:2:0, libjpeg's simple progression for the progressive one).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace pdfcodecs::bench {

inline constexpr int kPhotoWidth = 2048;
inline constexpr int kPhotoHeight = 1536;

inline std::vector<std::uint8_t> EncodePhoto(bool progressive) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kPhotoWidth) * kPhotoHeight * 3);
  std::size_t i = 0;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[i++] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 40 * c) / 37.0) * std::cos(y / 29.0) +
                                             ((x ^ y) & 15));
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = kPhotoWidth;
  cinfo.image_height = kPhotoHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * kPhotoWidth * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> jpeg(out, out + size);
  std::free(out);
  return jpeg;
}

inline const std::vector<std::uint8_t>& Photo(bool progressive) {
  static const std::vector<std::uint8_t> baseline = EncodePhoto(false);
  static const std::vector<std::uint8_t> multi_scan = EncodePhoto(true);
  return progressive ? multi_scan : baseline;
}

// The peer's side: decodes a photo with libjpeg into pixels (rows of
// width x output components); set_up adjusts the decompressor once the
// header is read.
template <typename SetUp>
void LibjpegDecodePhoto(const std::vector<std::uint8_t>& jpeg, std::vector<std::uint8_t>& pixels, SetUp&& set_up) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  set_up(cinfo);
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace pdfcodecs::bench
