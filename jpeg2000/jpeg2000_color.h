// Turns a decoded OpenJPEG image into the bytes the decoder writes: grey
// rows (1-bit images packed), or B,G,R pixels. sYCC images (marked so, or
// with sub-sampled chroma) become RGB, and every precision becomes 8 bits.
#pragma once

#include <openjpeg.h>

#include "pdfcodecs/jpeg2000/jpeg2000.h"

namespace pdfcodecs::jpeg2000 {

// Writes image row by row through codec.Output_Write, width x height pixels
// of the image area. Returns 0x02050000, 0x82050003 for 2 or more than 3
// components, 0x82050002 for an image without usable data, 0x82050013 when a
// row buffer cannot be allocated or a write fails.
QKRESULT WriteDecodedImage(JPEG2000& codec, const opj_image_t& image);

}  // namespace pdfcodecs::jpeg2000
