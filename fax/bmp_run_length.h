// The BMP run-length codes (RLE8 and RLE4), parsed once for both decoders.
// A count byte n > 0 and a value byte make a run of n pixels (RLE4: the two
// nibbles of the value, alternating, high one first). A zero count byte is
// an escape: 0 ends the line, 1 the bitmap, 2 moves by the next two bytes
// (dx, dy), and n >= 3 is followed by n literal pixels, padded to an even
// number of bytes.
//
// The parser hands every step to a sink:
//   bool Run(std::uint32_t count, std::uint8_t first, std::uint8_t second)
//   bool Pixel(std::uint8_t index)              one literal pixel
//   bool EndOfLine()
//   bool Delta(std::uint8_t dx, std::uint8_t dy)
// each returning false to stop. The source gives bytes with
//   int Next()                                  -1 at the end of the data
#pragma once

#include <cstdint>

namespace pdfcodecs::fax::bmp {

template <class Source, class Sink>
void ParseRunLength(Source& in, bool four_bit, Sink& sink) {
  for (;;) {
    const int count = in.Next();
    const int value = in.Next();
    if (value < 0) return;
    if (count > 0) {
      const auto v = static_cast<std::uint8_t>(value);
      if (!(four_bit ? sink.Run(count, v >> 4, v & 0x0F) : sink.Run(count, v, v))) return;
      continue;
    }
    switch (value) {
      case 0:
        if (!sink.EndOfLine()) return;
        break;
      case 1:
        return;
      case 2: {
        const int dx = in.Next();
        const int dy = in.Next();
        if (dy < 0 || !sink.Delta(static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy))) return;
        break;
      }
      default: {
        int byte = 0;
        for (int i = 0; i < value; ++i) {
          if (!four_bit || (i & 1) == 0) {
            byte = in.Next();
            if (byte < 0) return;
          }
          const int index = four_bit ? ((i & 1) ? byte & 0x0F : byte >> 4) : byte;
          if (!sink.Pixel(static_cast<std::uint8_t>(index))) return;
        }
        const int bytes = four_bit ? (value + 1) / 2 : value;
        if (bytes & 1) in.Next();  // literals end on an even byte
        break;
      }
    }
  }
}

// Bytes of a buffer in memory.
class MemoryBytes {
 public:
  MemoryBytes(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}
  int Next() { return pos_ < size_ ? data_[pos_++] : -1; }

 private:
  const std::uint8_t* data_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
};

}  // namespace pdfcodecs::fax::bmp
