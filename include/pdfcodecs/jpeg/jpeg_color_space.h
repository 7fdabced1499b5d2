// Colour spaces of the JPEG and JPEG 2000 functions, with the values of
// libjpeg's J_COLOR_SPACE so that they pass through unchanged.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

enum JPEG_COLOR_SPACE {
  JPEG_CS_UNKNOWN = 0,
  JPEG_CS_GRAYSCALE = 1,
  JPEG_CS_RGB = 2,
  JPEG_CS_YCBCR = 3,
  JPEG_CS_CMYK = 4,
  JPEG_CS_YCCK = 5,
};
