// DBuffer writes text and bytes straight to a QKIO stream: raw bytes,
// repeated characters, lines, hexadecimal dumps, PDF literal and hex
// strings, UTF-16 hex text strings and printf-style text whose reals follow
// a compact PDF number rule. DMemBuffer is a DBuffer over its own growable
// memory block.
//
// Every operation returns 0 or the first failing stream operation's code
// (the upper half of its result) and stops there, unless stated otherwise.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/dstring.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/qkio.h"
#include "pdfcodecs/platform/sized_memory_block.h"

class PDFCODECS_API DBuffer : public MKAllocated {
 public:
  // Attached to no stream; owns = 1. Writes then fail with 0x82050001.
  DBuffer();
  // With owns nonzero the destructor destroys the stream.
  DBuffer(QKIO* stream, std::int32_t owns);
  virtual ~DBuffer();
  DBuffer(const DBuffer&) = delete;
  DBuffer& operator=(const DBuffer&) = delete;

  // Not implemented: always 0x820504b0.
  QKRESULT Free();

  QKRESULT Write(const unsigned char* bytes, std::uint32_t n);
  // n < 0: the text's length (0 for null).
  QKRESULT Write(const char* text, std::int32_t n);
  // count copies of c: 1 to 4 one byte per write, more in writes of up to
  // 64 copies.
  QKRESULT Write(char c, std::uint32_t count);
  QKRESULT WR_newline();
  QKRESULT WriteLn(const char* text, std::int32_t n);
  QKRESULT WriteLn(const unsigned char* bytes, std::uint32_t n);

  // Upper-case hex, high nibble first, in one write; null or n = 0 writes
  // nothing. 0x820503e8 when the temporary block cannot be allocated;
  // 0x82050001, writing nothing, for n of 2^31 or more (2n digits do not fit
  // one write's 32-bit count). QuoteHexString refuses such an n the same way.
  QKRESULT WriteHex(const unsigned char* bytes, std::uint32_t n);
  // The same from the last byte to the first: a little-endian number prints
  // most significant digit first.
  QKRESULT WriteHexR(const unsigned char* bytes, std::uint32_t n);
  QKRESULT WriteHexWord(std::uint16_t w);
  QKRESULT WriteHexDWord(std::uint32_t d);

  // A PDF literal string of n bytes: LF, FF, CR as \n \f \r; ( ) \ escaped;
  // with escape set, other bytes below 0x20 or above 0x7F as \ooo.
  QKRESULT QuoteString(const char* text, std::int32_t n, std::int32_t parentheses, std::int32_t escape);
  // "<", the hex digits, ">" (the brackets when asked).
  QKRESULT QuoteHexString(const unsigned char* bytes, std::uint32_t n, std::int32_t brackets);
  // "FEFF", then 00 and the byte's two hex digits for every byte.
  QKRESULT WriteAsUnicode(const char* text);

  // Widest field a format conversion produces: widths and precisions,
  // written in the format or taken from "*", are capped at this.
  static constexpr std::int32_t kMaxFieldWidth = 1 << 20;

  // printf-style output (see qk_format); return the number of characters
  // produced, whatever the stream did.
  std::int32_t Writef(const char* format, ...);
  std::int32_t WritefV(const char* format, va_list args);
  // The same, then LF; return 0 or the first failing write's code.
  QKRESULT WritefLn(const char* format, ...);
  QKRESULT WritefLnV(const char* format, va_list args);

  // Position and size, clamped to 0 .. 0xFFFFFFFF.
  std::uint32_t GetPos();
  std::uint32_t GetTotalSize();
  QKRESULT SetPos(std::uint32_t pos);  // clamped to the size
  QKRESULT EnsureSize(std::uint32_t n);  // grows the stream to position + n
  QKRESULT Collapse();
  // Copies this stream's bytes up to its position into the target's stream
  // through direct access (0x82050009 when the stream offers none).
  QKRESULT CopyTo(DBuffer* target);

 protected:
  // The formatting engine: flags - + space # 0, width and precision (also
  // "*"), size prefixes h, l (32-bit, as on the library's home platform), ll
  // and I64 (64-bit), I32, w; conversions c C d i o u x X p s S Z e E f g G
  // and %%. Reals print by the compact rule: at most 32767 in magnitude,
  // 0 below 2^-16, 3 decimals (3 significant ones below 1, at most 6),
  // truncated, trailing zeros removed; the flags act on that text as printf's
  // do (a sign by the printed value, so -0.00001 gives "+0" under "+"; "0"
  // pads with zeros after the sign; "#" adds a point unless the precision is
  // 0). Widths and precisions are capped at kMaxFieldWidth; the count is
  // capped at 0x7FFFFFFF. Ordinary characters go out one write per run. %n
  // stores nothing (its argument is skipped): writing through a format
  // argument is what format-string attacks use.
  std::int32_t qk_format(const char* format, va_list args);

  QKIO* stream_;
  std::int32_t owns_;
  DString string_;

 private:
  PDFCODECS_LOCAL QKRESULT Put(const void* bytes, std::uint32_t n);
  PDFCODECS_LOCAL QKRESULT WriteHexBytes(const unsigned char* bytes, std::uint32_t n, bool reversed);
  QKRESULT format_failure_ = 0;  // first failing write of the last qk_format
};

class PDFCODECS_API DMemBuffer : public DBuffer {
 public:
  explicit DMemBuffer(std::uint32_t size = 65536);
  std::uint8_t* GetBuffer() { return block_.GetDataPtr(); }

 private:
  DSizedMemoryBlock block_;
};
