#include "pdfcodecs/filters/asciihex.h"

#include <algorithm>
#include <array>

#include "frame/block_reader.h"
#include "frame/gathered_writer.h"
#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;
using frame::BlockReader;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kBytesPerLine = 16;
constexpr std::uint32_t kDecodeBlock = 8192;

// What each input character means to the decoder: its digit value (0 to
// 15; other characters that are not white space count as 0), white space,
// or ">".
enum : std::uint8_t { kWhiteSpace = 16, kEndMarker = 17 };
constexpr std::array<std::uint8_t, 256> kHexClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  // NUL is white space too, as in PDF syntax: the encoder ends its last line
  // with one, which must not count as a lone digit.
  for (int c : {'\0', '\n', '\r', '\t', '\f', ' '}) table[c] = kWhiteSpace;
  table['>'] = kEndMarker;
  return table;
}();

// The data has ended: a digit left without a partner counts as if a 0
// followed it, as PDF readers take it, so the byte its writer meant is kept.
QKRESULT FinishDecoding(frame::GatheredWriter& writer, bool have_high, std::uint8_t high) {
  if (have_high)
    if (QKRESULT failed = writer.Put(static_cast<std::uint8_t>(high << 4))) return failed;
  return writer.Flush();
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

  // One allocation: the input block, then the output gathered for writing.
  const auto input_size = std::min<std::uint32_t>(static_cast<std::uint32_t>(count), kDecodeBlock);
  const std::uint32_t output_size = std::min<std::uint32_t>(static_cast<std::uint32_t>(count) / 2 + 1, kDecodeBlock);
  frame::WorkingBlock block(input_size + output_size);
  if (!block.Allocated()) return rc::kOutOfMemory;
  BlockReader reader(in, block.Data(), input_size, static_cast<std::uint32_t>(count));
  frame::GatheredWriter writer(out, block.Data() + input_size, output_size);

  bool have_high = false;
  std::uint8_t high = 0;
  for (;;) {
    const std::uint8_t* p;
    const std::uint8_t* end;
    BlockReader::Status status = reader.Span(p, end);
    if (status == BlockReader::Status::kExhausted) return FinishDecoding(writer, have_high, high);
    if (status == BlockReader::Status::kFailed) {
      writer.Flush();  // the read's failure is the one reported
      return reader.Failure();
    }
    while (p < end) {
      if (!have_high) {
        // The common case: two digits side by side make a byte; white space
        // between such pairs is passed over here too.
        while (end - p >= 2) {
          const std::uint8_t h = kHexClass[p[0]], l = kHexClass[p[1]];
          if ((h | l) >= 16) {
            if (h != kWhiteSpace) break;
            ++p;
            continue;
          }
          if (QKRESULT failed = writer.Put(static_cast<std::uint8_t>(h << 4 | l))) return failed;
          p += 2;
        }
        if (p == end) break;
      }
      const std::uint8_t v = kHexClass[*p++];
      if (v == kEndMarker) return FinishDecoding(writer, have_high, high);
      if (v == kWhiteSpace) continue;
      if (!have_high) {
        high = v;
        have_high = true;
        continue;
      }
      if (QKRESULT failed = writer.Put(static_cast<std::uint8_t>(high << 4 | v))) return failed;
      have_high = false;
    }
    reader.Skip(end);
  }
}
