// Plain libjpeg (the system's 8-bit build), called directly, as the
// independent side of the JPEG tests, plus small image helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<std::uint8_t>;

struct EncodeOptions {
  int quality = 85;
  bool progressive = false;
  int restart_rows = 0;      // restart interval in MCU rows; 0 = none
  int restart_mcus = 0;      // restart interval in MCUs; 0 = none
  int h_sampling = 2;        // luma sampling factors (colour images)
  int v_sampling = 2;
  int jpeg_space = -1;       // J_COLOR_SPACE of the file; -1 = libjpeg's choice
  bool scan_per_component = false;  // sequential, one scan for each component
};

// Encodes rows of width * components bytes in colour space in_space
// (J_COLOR_SPACE value). Empty on a library error.
Bytes LibjpegEncode(const Bytes& pixels, int width, int height, int components, int in_space,
                    const EncodeOptions& options = {});

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  Bytes pixels;
};
// Decodes with libjpeg into out_space (J_COLOR_SPACE value; -1 = default).
Decoded LibjpegDecode(const Bytes& jpeg, int out_space = -1);

// Decodes with libjpeg into the file's own colour space (no conversion),
// replicating subsampled components (no fancy upsampling) and with the
// fast integer inverse DCT: the component samples as the stream carries
// them.
Decoded LibjpegDecodeComponents(const Bytes& jpeg);

// A smooth test picture with edges: rows of width * components bytes.
Bytes TestPicture(int width, int height, int components, unsigned seed = 1);

double Psnr(const Bytes& a, const Bytes& b);

// Binary PGM/PPM: the pixel bytes and the size.
Decoded ReadPnm(const std::filesystem::path& path);

// R, G, B <-> B, G, R in a copy.
Bytes SwapRedBlue(const Bytes& rgb);

}  // namespace jpegtest
