// pdfcodec decode/info DCT --engine own: the library's own JFIF decoder
// (DJFIFDecoder) instead of libjpeg.
#pragma once

#include "filter_table.h"

namespace pdfcodec {

// Raw interleaved component samples, or with --pnm a PGM/PPM (YCbCr turned
// into RGB) or a CMYK PAM; --rect L,T,W,H limits the output to a rectangle.
QKRESULT DecodeWithOwnEngine(const FilterCall& c);
// What header mode reads: size, precision, components, colour space,
// density and the type flags.
QKRESULT InfoWithOwnEngine(const FilterCall& c);

}  // namespace pdfcodec
