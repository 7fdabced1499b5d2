#include "encoder_test_pages.h"

namespace jbig2test {

// Rows are packed 1-bit and most significant bit first, with 1 meaning black. On a black page the
// padding bits in each row's last byte are cleared; a width of 10, for example, gives 0xFF << 6 =
// 0xC0.
Bitmap Blank(std::uint32_t width, std::uint32_t height, bool black) {
  const std::uint32_t packed = (width + 7) / 8;
  Bitmap b{width, height, Bytes(static_cast<std::size_t>(packed) * height, black ? 0xFF : 0)};
  if (black && width % 8)
    for (std::uint32_t y = 0; y < height; ++y)
      b.rows[(y + 1) * packed - 1] = static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  return b;
}

void SetPixel(Bitmap& b, std::uint32_t x, std::uint32_t y, bool black) {
  std::uint8_t& byte = b.rows[y * ((b.width + 7) / 8) + x / 8];
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  byte = static_cast<std::uint8_t>(black ? byte | bit : byte & ~bit);
}

// Each string is one row, and a '#' marks a black pixel. Every other character leaves its pixel as
// it was.
void Draw(Bitmap& b, std::uint32_t x, std::uint32_t y, std::initializer_list<const char*> rows) {
  std::uint32_t dy = 0;
  for (const char* row : rows) {
    for (std::uint32_t dx = 0; row[dx]; ++dx)
      if (row[dx] == '#') SetPixel(b, x + dx, y + dy);
    ++dy;
  }
}

Bytes PdfRows(const Bitmap& b) {
  Bytes rows = b.rows;
  // Inverting every byte turns 1-is-black into the opposite sense, padding bits included.
  for (auto& byte : rows) byte = static_cast<std::uint8_t>(~byte);
  return rows;
}

}  // namespace jbig2test
