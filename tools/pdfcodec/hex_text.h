// Hex text for the commands that print or take binary values.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pdfcodec {

// Lower-case hex digits, two per byte.
std::string HexText(const unsigned char* data, std::size_t size);
// Parses hex digits of either case; throws UsageError naming option on an
// odd count or another character.
std::vector<unsigned char> ParseHex(const std::string& text, const std::string& option);

}  // namespace pdfcodec
