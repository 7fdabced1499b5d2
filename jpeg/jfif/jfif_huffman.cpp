/*
 * Builds a HuffmanDecoder from a DHT specification by giving canonical codes length by length.
 * Counts are cut so that codes fit their length and the values given. Codes of up to 8 bits also
 * fill the 256-entry look-ahead.
 */
#include "jpeg/jfif/jfif_huffman.h"

#include <cstring>

namespace pdfcodecs::jfif {

void HuffmanDecoder::Build(const HuffmanSpec& definition) {
  std::memset(lookahead, 0, sizeof lookahead);
  std::memcpy(values, definition.values, sizeof values);
  std::int32_t code = 0;
  std::uint32_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    std::uint32_t n = definition.counts[length - 1];
    // Codes of this length are code .. code + n - 1 and must stay below 2^length.
    const std::int32_t room = (1 << length) - code;
    if (room <= 0) n = 0;
    else if (static_cast<std::int32_t>(n) > room) n = static_cast<std::uint32_t>(room);
    // A table with more codes than values keeps only as many codes as there are values, so
    // values[] is never read past total.
    if (index + n > definition.total) n = definition.total > index ? definition.total - index : 0;
    first_code[length] = code;
    first_index[length] = static_cast<std::int32_t>(index);
    max_code[length] = n ? code + static_cast<std::int32_t>(n) - 1 : -1;
    if (length <= 8)
      for (std::uint32_t i = 0; i < n; ++i) {
        const int shift = 8 - length;
        const std::uint16_t entry = static_cast<std::uint16_t>(length | values[index + i] << 8);
        // A code of length L fills 2^(8-L) look-ahead slots: the 3-bit code 101 covers entries
        // 0xA0..0xBF, every byte starting with those bits.
        const std::int32_t base = (code + static_cast<std::int32_t>(i)) << shift;
        for (std::int32_t fill = 0; fill < (1 << shift); ++fill) lookahead[base + fill] = entry;
      }
    // Canonical order: the next length starts one past this length's last code, doubled.
    code = (code + static_cast<std::int32_t>(n)) << 1;
    index += n;
  }
  first_code[17] = 0;
  first_index[17] = 0;
  max_code[17] = 0x7FFFFFFF;  // ends the bit-by-bit search
  count = index;
}

}  // namespace pdfcodecs::jfif
