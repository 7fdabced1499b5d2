// Hex text to bytes and back, for the security tests' tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace securitytest {

// Reads the text two characters at a time as one hex byte, so "a5ff" gives {0xa5, 0xff}; a last
// unpaired character is dropped, and a pair that does not start with a hex digit makes std::stoi
// throw.
inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return bytes;
}

// Writes each byte as two lowercase digits, high nibble first, so 0xA5 gives "a5" and n bytes give
// 2n characters.
inline std::string ToHex(const std::uint8_t* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t k = 0; k < n; ++k) {
    text += digits[data[k] >> 4];
    text += digits[data[k] & 15];
  }
  return text;
}

inline std::string ToHex(const std::vector<std::uint8_t>& v) { return ToHex(v.data(), v.size()); }

}  // namespace securitytest
