/*
 * Writes raw bytes, text, repeated characters, hex digits, escaped parenthesised strings and
 * formatted output through one QKIO stream. Every writer ends in Put, which returns
 * kInvalidArgument without a stream and otherwise hands the bytes to frame::WriteAll. Formatted
 * writes go through qk_format, which keeps the first failing write in format_failure_. The
 * position, size and copy helpers act on the same stream. The destructor deletes the stream only
 * when owns_ is nonzero, and DMemBuffer points the stream at its own memory block.
 */
#include "pdfcodecs/text/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "frame/stream_io.h"
#include "pdfcodecs/platform/text.h"
#include "pdfcodecs/result_codes.h"

namespace {

using namespace pdfcodecs;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::uint32_t kFillBlock = 64;
constexpr std::uint32_t kFewCopies = 4;
// Hex output goes out in one write, whose 32-bit count holds at most
// 2 × 0x7FFFFFFF digits.
constexpr std::uint32_t kMaxHexBytes = 0x7FFFFFFF;

// Narrows a 64-bit stream offset to 32 bits by saturating: a negative value gives 0, and
// 5,000,000,000 gives 0xFFFFFFFF.
std::uint32_t Clamp32(std::int64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFFFFFF));
}

}  // namespace

DBuffer::DBuffer() : stream_(nullptr), owns_(1) {}

DBuffer::DBuffer(QKIO* stream, std::int32_t owns) : stream_(stream), owns_(owns) {}

DBuffer::~DBuffer() {
  // A default-constructed buffer claims ownership but has no stream, so nothing is deleted.
  if (owns_ && stream_) delete stream_;
}

QKRESULT DBuffer::Free() { return rc::kNotImplemented; }

QKRESULT DBuffer::Put(const void* bytes, std::uint32_t n) {
  if (!stream_) return rc::kInvalidArgument;
  return frame::WriteAll(stream_, bytes, n);
}

QKRESULT DBuffer::Write(const unsigned char* bytes, std::uint32_t n) { return Put(bytes, n); }

QKRESULT DBuffer::Write(const char* text, std::int32_t n) {
  // A negative n means text is zero-terminated and its length is measured.
  const std::uint32_t length = n < 0 ? static_cast<std::uint32_t>(QKStrLenA(text)) : static_cast<std::uint32_t>(n);
  return Put(text, length);
}

QKRESULT DBuffer::Write(char c, std::uint32_t count) {
  // Up to four copies go out one byte at a time. A larger count is written from a 64-byte filled
  // block, so 150 copies take writes of 64, 64 and 22.
  if (count <= kFewCopies) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (QKRESULT failed = Put(&c, 1)) return failed;
    }
    return 0;
  }
  char block[kFillBlock];
  std::memset(block, c, sizeof block);
  while (count > 0) {
    const std::uint32_t n = std::min(count, kFillBlock);
    if (QKRESULT failed = Put(block, n)) return failed;
    count -= n;
  }
  return 0;
}

QKRESULT DBuffer::WR_newline() { return Put("\n", 1); }

QKRESULT DBuffer::WriteLn(const char* text, std::int32_t n) {
  if (QKRESULT failed = Write(text, n)) return failed;
  return WR_newline();
}

QKRESULT DBuffer::WriteLn(const unsigned char* bytes, std::uint32_t n) {
  if (QKRESULT failed = Write(bytes, n)) return failed;
  return WR_newline();
}

QKRESULT DBuffer::WriteHexBytes(const unsigned char* bytes, std::uint32_t n, bool reversed) {
  // A null or empty input writes nothing and counts as success.
  if (!bytes || n == 0) return 0;
  if (n > kMaxHexBytes) return rc::kInvalidArgument;
  auto* text = static_cast<char*>(MKallocI(std::size_t{n} * 2, 0xFF));
  if (!text) return rc::kOutOfMemory;
  for (std::uint32_t i = 0; i < n; ++i) {
    // With reversed set, the bytes are read from last to first. Each byte becomes two upper-case
    // digits, high nibble first, so 0xA7 gives "A7".
    const unsigned char b = bytes[reversed ? n - 1 - i : i];
    text[2 * i] = kHexDigits[b >> 4];
    text[2 * i + 1] = kHexDigits[b & 15];
  }
  QKRESULT result = Put(text, n * 2);
  MKfree(text);
  return result;
}

QKRESULT DBuffer::WriteHex(const unsigned char* bytes, std::uint32_t n) { return WriteHexBytes(bytes, n, false); }
QKRESULT DBuffer::WriteHexR(const unsigned char* bytes, std::uint32_t n) { return WriteHexBytes(bytes, n, true); }

QKRESULT DBuffer::WriteHexWord(std::uint16_t w) {
  // The word is stored low byte first and then printed reversed, so the most significant digits
  // come out first: 0x12AB gives "12AB".
  const unsigned char bytes[2] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8)};
  return WriteHexR(bytes, 2);
}

QKRESULT DBuffer::WriteHexDWord(std::uint32_t d) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(d), static_cast<unsigned char>(d >> 8),
                                  static_cast<unsigned char>(d >> 16), static_cast<unsigned char>(d >> 24)};
  // Prints the double word the same way: 0x0102A0FF gives "0102A0FF".
  return WriteHexR(bytes, 4);
}

QKRESULT DBuffer::QuoteString(const char* text, std::int32_t n, std::int32_t parentheses, std::int32_t escape) {
  if (parentheses) {
    if (QKRESULT failed = Put("(", 1)) return failed;
  }
  // A zero or negative n writes only the parentheses, if requested.
  for (std::int32_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    char item[4];
    std::uint32_t length = 2;
    item[0] = '\\';
    // Newline, form feed, carriage return, parentheses and backslash are always escaped, whatever
    // escape says.
    if (b == '\n') {
      item[1] = 'n';
    } else if (b == '\f') {
      item[1] = 'f';
    } else if (b == '\r') {
      item[1] = 'r';
    } else if (b == '(' || b == ')' || b == '\\') {
      item[1] = static_cast<char>(b);
    } else if (escape && (b < 0x20 || b > 0x7F)) {
      item[1] = static_cast<char>('0' + (b >> 6));
      item[2] = static_cast<char>('0' + ((b >> 3) & 7));
      item[3] = static_cast<char>('0' + (b & 7));
      length = 4;
    } else {
      item[0] = static_cast<char>(b);
      length = 1;
    }
    if (QKRESULT failed = Put(item, length)) return failed;
  }
  return parentheses ? Put(")", 1) : 0;
}

QKRESULT DBuffer::QuoteHexString(const unsigned char* bytes, std::uint32_t n, std::int32_t brackets) {
  // With a null bytes pointer, WriteHex writes nothing, so only the brackets appear.
  if (bytes && n > kMaxHexBytes) return rc::kInvalidArgument;  // before the bracket goes out
  if (brackets) {
    if (QKRESULT failed = Put("<", 1)) return failed;
  }
  if (QKRESULT failed = WriteHex(bytes, n)) return failed;
  return brackets ? Put(">", 1) : 0;
}

QKRESULT DBuffer::WriteAsUnicode(const char* text) {
  // The FEFF marker is written even for a null or empty text. Each following byte becomes the
  // four-digit unit 00XX, so 'A' gives "0041".
  if (QKRESULT failed = Put("FEFF", 4)) return failed;
  for (const char* p = text; p && *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    const char unit[4] = {'0', '0', kHexDigits[b >> 4], kHexDigits[b & 15]};
    if (QKRESULT failed = Put(unit, 4)) return failed;
  }
  return 0;
}

// Returns the character count reported by qk_format, which includes characters whose write failed.
std::int32_t DBuffer::Writef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::int32_t count = qk_format(format, args);
  va_end(args);
  return count;
}

std::int32_t DBuffer::WritefV(const char* format, va_list args) { return qk_format(format, args); }

QKRESULT DBuffer::WritefLn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  QKRESULT result = WritefLnV(format, args);
  va_end(args);
  return result;
}

QKRESULT DBuffer::WritefLnV(const char* format, va_list args) {
  // The newline is added only when no write inside the formatting failed. Otherwise the first
  // failure code is returned.
  qk_format(format, args);
  if (format_failure_) return format_failure_;
  return WR_newline();
}

std::uint32_t DBuffer::GetPos() { return stream_ ? Clamp32(stream_->GetPos()) : 0; }

std::uint32_t DBuffer::GetTotalSize() { return stream_ ? Clamp32(stream_->GetSize()) : 0; }

QKRESULT DBuffer::SetPos(std::uint32_t pos) {
  if (!stream_) return rc::kInvalidArgument;
  // A target past the end is clamped to the stream's size, so the position lands at the end.
  return frame::CodeOf(stream_->Seek(0, std::min<std::int64_t>(pos, stream_->GetSize())));
}

QKRESULT DBuffer::EnsureSize(std::uint32_t n) {
  if (!stream_) return rc::kInvalidArgument;
  const std::int64_t wanted = stream_->GetPos() + static_cast<std::int64_t>(n);
  // Only grows the stream, to the current position plus n. A stream already large enough is left
  // unchanged.
  return wanted > stream_->GetSize() ? frame::CodeOf(stream_->SetSize(wanted)) : 0;
}

QKRESULT DBuffer::Collapse() {
  if (!stream_) return rc::kInvalidArgument;
  return static_cast<QKRESULT>(static_cast<std::uint64_t>(stream_->Collapse()) >> 32);
}

QKRESULT DBuffer::CopyTo(DBuffer* target) {
  if (!stream_ || !target) return rc::kInvalidArgument;
  // Copying needs direct block access. A block size of 0 means the stream offers none.
  const std::uint32_t block = stream_->GetBlockSize();
  if (block == 0) return rc::kNoDirectAccess;
  const std::int64_t end = stream_->GetPos();
  QKRESULT result = 0;
  // Copies bytes from offset 0 up to the current position, one block at a time, and stops at the
  // first failed read or write.
  for (std::int64_t offset = 0; offset < end && result == 0; offset += block) {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(block, end - offset));
    std::int64_t status = 0;
    const std::uint8_t* bytes = stream_->GetDataAt(0, offset, n, &status);
    result = bytes ? target->Put(bytes, n) : QKIOResultCode(status);
  }
  // Puts the position back at the old end once the copy is done.
  stream_->Seek(0, end);
  return result;
}

// Passes no stream and no ownership, so the destructor never deletes the member block that becomes
// the stream.
DMemBuffer::DMemBuffer(std::uint32_t size) : DBuffer(nullptr, 0) {
  block_.Create(0, size);
  stream_ = &block_;
}
