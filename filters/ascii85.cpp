#include "pdfcodecs/filters/ascii85.h"

#include <algorithm>
#include <array>
#include <optional>

#include "frame/block_reader.h"
#include "frame/gathered_writer.h"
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

// Characters that are not plain digits inside a group.
enum : std::uint8_t { kDigit = 0, kWhiteSpace = 1, kTilde = 2 };
constexpr std::array<std::uint8_t, 256> kA85Class = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c : {'\n', '\r', '\t', '\f', ' '}) table[c] = kWhiteSpace;
  table['~'] = kTilde;
  return table;
}();

bool IsWhiteSpace(std::uint8_t c) { return kA85Class[c] == kWhiteSpace; }

// Any byte is a digit inside a group: (byte - 33) modulo 256.
std::uint8_t DigitOf(std::uint8_t c) { return static_cast<std::uint8_t>(c - 33); }

// d0 * 85^4 + ... + d4, modulo 2^32 by design.
std::uint32_t GroupValue(const std::uint8_t* digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) value = value * 85 + digits[i];
  return value;
}

// The decoding loop: whole groups straight from the input block while they
// lie inside it, anything else (a group across the block edge, white space
// inside a group, the end) one character at a time.
class Decoder {
 public:
  Decoder(BlockReader& reader, frame::GatheredWriter& writer) : reader_(reader), writer_(writer) {}

  QKRESULT Run() {
    for (;;) {
      const std::uint8_t* p;
      const std::uint8_t* end;
      BlockReader::Status status = reader_.Span(p, end);
      if (status != BlockReader::Status::kByte) return EndAtGroupStart(status);
      p = WholeGroups(p, end);
      if (write_failure_) return write_failure_;
      reader_.Skip(p);
      if (p == end) continue;
      if (std::optional<QKRESULT> ended = OneGroup()) return *ended;
    }
  }

 private:
  // Decodes groups of five plain digits and "z" from [p, end); returns
  // where it stopped (write_failure_ set when a write failed).
  const std::uint8_t* WholeGroups(const std::uint8_t* p, const std::uint8_t* end) {
    while (p < end) {
      const std::uint8_t c = *p;
      if (c == 'z') {
        if ((write_failure_ = writer_.PutBigEndian32(0))) break;
        ++p;
        continue;
      }
      if (kA85Class[c] == kWhiteSpace) {
        ++p;
        continue;
      }
      if (end - p < 5 || (kA85Class[c] | kA85Class[p[1]] | kA85Class[p[2]] | kA85Class[p[3]] | kA85Class[p[4]]) != 0)
        break;
      const std::uint8_t digits[5] = {DigitOf(p[0]), DigitOf(p[1]), DigitOf(p[2]), DigitOf(p[3]), DigitOf(p[4])};
      if ((write_failure_ = writer_.PutBigEndian32(GroupValue(digits)))) break;
      p += 5;
    }
    return p;
  }

  // No group could start: the count is used up without "~", or a read failed.
  QKRESULT EndAtGroupStart(BlockReader::Status status) {
    if (status == BlockReader::Status::kFailed) {
      writer_.Flush();  // the read's failure is the one reported
      return reader_.Failure();
    }
    if (QKRESULT failed = writer_.Flush()) return failed;
    return rc::kEndOfData;
  }

  // One group read character by character; a result when decoding ends.
  std::optional<QKRESULT> OneGroup() {
    std::uint8_t c;
    BlockReader::Status status;
    do status = reader_.Next(c);
    while (status == BlockReader::Status::kByte && IsWhiteSpace(c));
    if (status != BlockReader::Status::kByte) return EndAtGroupStart(status);
    if (c == 'z') {
      if (QKRESULT failed = writer_.PutBigEndian32(0)) return failed;
      return std::nullopt;
    }

    std::uint8_t digits[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < 5; ++k) {
      if (k > 0) {
        do status = reader_.Next(c);
        while (status == BlockReader::Status::kByte && IsWhiteSpace(c));
        if (status == BlockReader::Status::kExhausted) {
          // A partial group of k characters carries k - 1 bytes, as it would
          // before "~>": nothing is invented. The end marker is still missing.
          QKRESULT failed = LastGroup(digits, k);
          return failed ? failed : rc::kEndOfData;
        }
        if (status == BlockReader::Status::kFailed) {
          // A read failed inside the group: the rest are NULs; the next
          // group start tries the read again.
          std::fill(digits + k, digits + 5, kNulDigit);
          break;
        }
      }
      if (c == '~') return LastGroup(digits, k);
      digits[k] = DigitOf(c);
    }
    if (QKRESULT failed = writer_.PutBigEndian32(GroupValue(digits))) return failed;
    return std::nullopt;
  }

  // The group that ends the data at position k: the character there counts
  // as a NUL, those after it as "!", and the first k - 1 bytes are written.
  QKRESULT LastGroup(std::uint8_t* digits, int k) {
    digits[k] = kNulDigit;
    std::fill(digits + k + 1, digits + 5, 0);
    const std::uint32_t value = GroupValue(digits);
    for (int i = 0; i < k - 1; ++i)
      if (QKRESULT failed = writer_.Put(static_cast<std::uint8_t>(value >> (24 - 8 * i)))) return failed;
    return writer_.Flush();
  }

  BlockReader& reader_;
  frame::GatheredWriter& writer_;
  QKRESULT write_failure_ = 0;
};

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

  // One allocation: the input block, then the output gathered for writing
  // (up to four bytes per input character, for "z").
  const std::uint32_t input_size = std::min(total, kDecodeBlock);
  const std::uint32_t output_size = total > kDecodeBlock / 4 ? kDecodeBlock : total * 4;
  frame::WorkingBlock block(std::size_t{input_size} + output_size);
  if (!block.Allocated()) return rc::kOutOfMemory;
  BlockReader reader(in, block.Data(), input_size, total);
  frame::GatheredWriter writer(out, block.Data() + input_size, output_size);
  return Decoder(reader, writer).Run();
}
