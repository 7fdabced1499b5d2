// Small pages drawn for the encoder tests.
#pragma once

#include <initializer_list>

#include "jbig2_test_support.h"

namespace jbig2test {

Bitmap Blank(std::uint32_t width, std::uint32_t height, bool black = false);
void SetPixel(Bitmap& b, std::uint32_t x, std::uint32_t y, bool black = true);
// A glyph from text rows ('#' black) with its top left at (x, y).
void Draw(Bitmap& b, std::uint32_t x, std::uint32_t y, std::initializer_list<const char*> rows);
// Packed rows with 0 = black, as the PDF-facing encoders take them.
Bytes PdfRows(const Bitmap& b);

}  // namespace jbig2test
