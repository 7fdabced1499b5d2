// CCITTFaxDecode filter functions (PDF /CCITTFaxDecode) over QKIO streams.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/qkio.h"

// Decodes count bytes of fax data at position in in, with the PDF
// CCITTFaxDecode parameters, into rows padded to whole bytes (black = 1 bits
// only with BlackIs1). Decoding stops at the end-of-block codes or when the
// count is used up; corrupt data is not an error. Returns 0 or a stream
// failure; 0x82050001 for a negative count or Columns outside
// 1..kCcittMaxWidth; 0x820403e8 when out of memory. Rows is not used.
PDFCODECS_API QKRESULT Decompress_CCITT_2(QKIO* out, QKIO* in, std::int64_t position, std::int64_t count, int K,
                                          int EndOfLine, int EncodedByteAlign, int Columns, int Rows,
                                          int EndOfBlock, int BlackIs1);

// The same over the whole input stream (position 0, count = its size).
PDFCODECS_API QKRESULT Decompress_CCITT(QKIO* out, QKIO* in, int K, int EndOfLine, int EncodedByteAlign,
                                        int Columns, int Rows, int EndOfBlock, int BlackIs1);

// Encodes the whole input stream as Rows rows of Columns pixels, packed 8 a
// byte, first pixel in the top bit, rows padded to whole bytes, white
// pixels 1 bits. Returns 0, a stream failure, 0x82040017 when the input
// holds fewer rows, 0x82050001 for Columns outside 1..kCcittMaxWidth, or
// 0x820403e8 when out of memory.
PDFCODECS_API QKRESULT Compress_CCITT(QKIO* out, QKIO* in, std::uint32_t Columns, std::uint32_t Rows, std::int32_t K,
                                      int EndOfLine, int EncodedByteAlign, int EndOfBlock);
