// Binary PNM (PBM P4, PGM P5, PPM P6) headers, for the image filters'
// --pnm mode and for tests that compare against .pbm/.pgm/.ppm files.
// Rows follow the header: PBM 1 bit a pixel, 1 = black, rows padded to
// whole bytes; PGM/PPM 1 byte a sample (2, big-endian, when maxval > 255).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdfcodecs/platform/qkio.h"

namespace pdfcodec {

struct PnmHeader {
  char kind = 0;               // '4' PBM, '5' PGM, '6' PPM
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t maxval = 1;    // 1 for PBM
  std::size_t header_size = 0; // bytes before the first row

  std::uint32_t Components() const { return kind == '6' ? 3 : 1; }
  std::uint32_t BitsPerSample() const { return kind == '4' ? 1 : maxval > 255 ? 16 : 8; }
  std::size_t RowBytes() const;  // bytes of one row of pixels
};

// Parses a header from the first bytes of a file. Returns false (with a
// reason in *error when given) for anything that is not a binary PNM with
// positive dimensions and maxval 1..65535.
bool ParsePnmHeader(const std::uint8_t* data, std::size_t size, PnmHeader& header, std::string* error = nullptr);

// Reads and parses the header at the stream's current position, leaving the
// stream at the first row. Throws std::runtime_error on a bad header.
PnmHeader ReadPnmHeader(QKIO* in);

// The header text for an image: "P4\n<w> <h>\n" or "P5/P6\n<w> <h>\n<maxval>\n".
std::string PnmHeaderText(char kind, std::uint32_t width, std::uint32_t height, std::uint32_t maxval = 255);

}  // namespace pdfcodec
