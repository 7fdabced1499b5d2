/*
 * Converts between bytes and hex text for commands that print or take binary values. HexText
 * writes two lower-case digits per byte, high nibble first. ParseHex reads digit pairs of either
 * case back into bytes and rejects bad input with a UsageError that names the option.
 */
#include "hex_text.h"

#include "invocation.h"

namespace pdfcodec {
namespace {

// Returns -1 for any character that is not a hex digit, and ParseHex turns that into an error.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexText(const unsigned char* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (std::size_t k = 0; k < size; ++k) {
    // The high nibble comes first, so byte 0xA7 becomes "a7".
    text += kDigits[data[k] >> 4];
    text += kDigits[data[k] & 15];
  }
  return text;
}

std::vector<unsigned char> ParseHex(const std::string& text, const std::string& option) {
  // The length check runs first so that text[k + 1] below never reads past the end. An empty
  // string passes and yields no bytes.
  if (text.size() % 2 != 0) throw UsageError("--" + option + " needs an even number of hex digits");
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t k = 0; k < text.size(); k += 2) {
    const int high = DigitValue(text[k]), low = DigitValue(text[k + 1]);
    if (high < 0 || low < 0) throw UsageError("--" + option + " takes hex digits only");
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace pdfcodec
