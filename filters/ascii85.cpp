#include "pdfcodecs/filters/ascii85.h"

#include <algorithm>

#include "frame/block_reader.h"
#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using frame::BlockReader;

constexpr std::uint32_t kDecodeBlock = 8192;
constexpr int kLineBreakAt = 45;  // a group that reaches this ends the line
// A character that is missing or stands for "~" is taken as a NUL byte.
constexpr std::uint8_t kNulDigit = static_cast<std::uint8_t>(0 - 33);

bool IsWhiteSpace(std::uint8_t c) {
  return c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == ' ';
}

// The n + 1 leading base-85 characters of a big-endian 32-bit value.
int EncodeGroup(std::uint32_t value, int n, char* text) {
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    digits[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
  std::copy(digits, digits + n + 1, text);
  return n + 1;
}

}  // namespace

QKRESULT ascii85_encode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;

  // Up to 44 characters, one more group of 5, then the line ending.
  char line[kLineBreakAt + 4 + 2];
  int used = 0;
  for (std::int32_t done = 0; done < count;) {
    int n = static_cast<int>(std::min<std::int32_t>(4, count - done));
    std::uint8_t group[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
      if (QKRESULT failed = frame::ReadExactly(in, &group[i], 1)) return failed;
    done += n;
    std::uint32_t value = static_cast<std::uint32_t>(group[0]) << 24 | group[1] << 16 | group[2] << 8 | group[3];
    if (n == 4 && value == 0)
      line[used++] = 'z';
    else
      used += EncodeGroup(value, n, line + used);
    if (used >= kLineBreakAt) {
      line[used++] = '\r';
      line[used++] = '\n';
      if (QKRESULT failed = frame::WriteAll(out, line, used)) return failed;
      used = 0;
    }
  }
  if (used > 0)
    if (QKRESULT failed = frame::WriteAll(out, line, used)) return failed;
  return frame::WriteAll(out, "~>\r\n", 4);
}

QKRESULT ASCII85Decode(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  const auto total = static_cast<std::uint32_t>(count);
  if (total == 0) return rc::kEndOfData;

  const std::uint32_t block_size = std::min(total, kDecodeBlock);
  frame::WorkingBlock block(block_size);
  if (!block.Allocated()) return rc::kOutOfMemory;
  BlockReader reader(in, block.Data(), block_size, total);

  for (;;) {
    // Start of a group: white space, then "z", "~" or the first digit.
    std::uint8_t c;
    BlockReader::Status status;
    do status = reader.Next(c);
    while (status == BlockReader::Status::kByte && IsWhiteSpace(c));
    if (status == BlockReader::Status::kFailed) return reader.Failure();
    if (status == BlockReader::Status::kExhausted) return rc::kEndOfData;
    if (c == 'z') {
      static constexpr std::uint8_t kZeros[4] = {0, 0, 0, 0};
      if (QKRESULT failed = frame::WriteAll(out, kZeros, 4)) return failed;
      continue;
    }

    std::uint8_t digits[5] = {0, 0, 0, 0, 0};
    int tilde_at = -1;
    for (int k = 0; k < 5; ++k) {
      if (k > 0) {
        do status = reader.Next(c);
        while (status == BlockReader::Status::kByte && IsWhiteSpace(c));
        if (status != BlockReader::Status::kByte) {
          // Input ended (or a read failed) inside the group: the rest are
          // NULs; the next group start reports the end or retries the read.
          std::fill(digits + k, digits + 5, kNulDigit);
          break;
        }
      }
      if (c == '~') {
        tilde_at = k;
        digits[k] = kNulDigit;  // the characters after it stay "!" (0)
        break;
      }
      digits[k] = static_cast<std::uint8_t>(c - 33);
    }

    std::uint32_t value = 0;
    for (std::uint8_t d : digits) value = value * 85 + d;  // modulo 2^32 by design
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    if (tilde_at < 0) {
      if (QKRESULT failed = frame::WriteAll(out, bytes, 4)) return failed;
      continue;
    }
    if (tilde_at > 1)
      if (QKRESULT failed = frame::WriteAll(out, bytes, static_cast<std::uint32_t>(tilde_at - 1))) return failed;
    return 0;
  }
}
