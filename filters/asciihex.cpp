#include "pdfcodecs/filters/asciihex.h"

#include <algorithm>

#include "frame/block_reader.h"
#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using frame::BlockReader;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kBytesPerLine = 16;
constexpr std::uint32_t kDecodeBlock = 8192;

bool IsHexWhiteSpace(std::uint8_t c) {
  return c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == ' ';
}

// Digit value; anything that is not a hex digit counts as 0.
std::uint8_t HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

QKRESULT asciihex_encode(QKIO* out, QKIO* in, int count, std::int64_t position) {
  if (count < 0) return rc::kInvalidArgument;
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;

  // A full line plus its ending; the last line ends in NUL ">" CR LF.
  char line[kBytesPerLine * 3 + 4];
  int used = 0;
  for (int remaining = count; remaining > 0; --remaining) {
    std::uint8_t byte;
    if (QKRESULT failed = frame::ReadExactly(in, &byte, 1)) return failed;
    line[used++] = kHexDigits[byte >> 4];
    line[used++] = kHexDigits[byte & 15];
    line[used++] = ' ';
    if (used == kBytesPerLine * 3 && remaining > 1) {
      line[used++] = '\r';
      line[used++] = '\n';
      if (QKRESULT failed = frame::WriteAll(out, line, used)) return failed;
      used = 0;
    }
  }
  if (count > 0) line[used++] = '\0';
  line[used++] = '>';
  line[used++] = '\r';
  line[used++] = '\n';
  return frame::WriteAll(out, line, used);
}

QKRESULT ASCIIHEXDecode(QKIO* out, QKIO* in, int count, std::int64_t position) {
  if (count < 0) return rc::kInvalidArgument;
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  if (count == 0) return 0;

  const auto block_size = std::min<std::uint32_t>(static_cast<std::uint32_t>(count), kDecodeBlock);
  frame::WorkingBlock block(block_size);
  if (!block.Allocated()) return rc::kOutOfMemory;
  BlockReader reader(in, block.Data(), block_size, static_cast<std::uint32_t>(count));

  bool have_high = false;
  std::uint8_t high = 0;
  for (;;) {
    std::uint8_t c;
    BlockReader::Status status = reader.Next(c);
    if (status == BlockReader::Status::kFailed) return reader.Failure();
    if (status == BlockReader::Status::kExhausted || c == '>') return 0;  // a lone digit is dropped
    if (IsHexWhiteSpace(c)) continue;
    if (!have_high) {
      high = HexValue(c);
      have_high = true;
      continue;
    }
    std::uint8_t byte = static_cast<std::uint8_t>(high << 4 | HexValue(c));
    if (QKRESULT failed = frame::WriteAll(out, &byte, 1)) return failed;
    have_high = false;
  }
}
