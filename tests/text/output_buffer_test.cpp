/*
 * Tests DBuffer, which formats text onto a stream, and DMemBuffer, an in-memory buffer that grows
 * as it is written. Each test writes through a fresh RecordingStream and buffer and compares the
 * bytes the stream received; some tests also count its Write calls. In the DBuffer constructor, 0
 * leaves the stream with the caller and 1 makes the buffer own it. Writef and its relatives return
 * how many characters they produced, while the other writers return a result code, 0 when they
 * succeed.
 */
#include "pdfcodecs/text/output_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"

namespace {

using testsupport::RecordingStream;

// Turns the recorded bytes into a string, so a failed EXPECT_EQ prints readable text and embedded
// NULs still compare.
std::string Text(const RecordingStream& s) { return std::string(s.Written().begin(), s.Written().end()); }

TEST(OutputBuffer, QuotingAndHex) {
  RecordingStream out;
  DBuffer buffer(&out, 0);
  const char quoted[] = {'a', '(', 'b', '\n', '\\'};
  // With both flags set, the text is wrapped in parentheses and '(', newline and backslash are
  // escaped: 'a','(','b','\n','\\' becomes (a\(b\n\\).
  EXPECT_EQ(buffer.QuoteString(quoted, 5, 1, 1), 0);
  EXPECT_EQ(Text(out), "(a\\(b\\n\\\\)");

  struct Case {
    std::string input;
    int parentheses, escape;
    std::string expected;
  };
  // With escaping on, bytes outside plain text become three-digit octal (0xE9 gives \351, tab
  // gives \011), form feed and CR get letter escapes, and ')' is escaped even without enclosing
  // parentheses. With escaping off, the bytes pass through unchanged.
  const Case cases[] = {
      {"\xE9\t\x01\f\r)", 0, 1, "\\351\\011\\001\\f\\r\\)"},
      {"\xE9\t\x01", 1, 0, "(\xE9\t\x01)"},
      {std::string("a\0b", 3), 0, 1, "a\\000b"},
  };
  for (const auto& c : cases) {
    RecordingStream s;
    DBuffer b(&s, 0);
    // The length is passed explicitly, so the third input's embedded NUL is quoted as \000 instead
    // of ending the string.
    EXPECT_EQ(b.QuoteString(c.input.data(), static_cast<std::int32_t>(c.input.size()), c.parentheses, c.escape), 0);
    EXPECT_EQ(Text(s), c.expected);
  }

  RecordingStream hex;
  DBuffer h(&hex, 0);
  const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
  // The expected text starts with FEFF then 0041: the mark, then 'A' as four hex digits.
  EXPECT_EQ(h.WriteAsUnicode("A"), 0);
  // Hex words are zero-padded to fixed width: 0x12AB becomes 000012AB in eight digits, and 0x0F
  // becomes 000F in four.
  EXPECT_EQ(h.WriteHexDWord(0x12AB), 0);
  EXPECT_EQ(h.WriteHexWord(0x0F), 0);
  EXPECT_EQ(h.QuoteHexString(bytes, 3, 1), 0);
  // A null source writes nothing and still returns 0; the expected text ends at the closing '>'.
  EXPECT_EQ(h.WriteHex(nullptr, 4), 0);
  EXPECT_EQ(Text(hex), "FEFF0041000012AB000F<01ABFF>");
}

TEST(OutputBuffer, RepeatedCharactersAndLines) {
  RecordingStream out;
  DBuffer buffer(&out, 0);
  // 100 spaces go out as two writes of 64 and 36, while the three copies of 'x' below cost three
  // writes, raising the count from 2 to 5.
  EXPECT_EQ(buffer.Write(' ', 100), 0);
  EXPECT_EQ(out.CountOf("Write"), 2);  // 64 and 36
  EXPECT_EQ(buffer.Write('x', 3), 0);
  EXPECT_EQ(out.CountOf("Write"), 5);  // one write per copy
  // A count of 0 writes nothing.
  EXPECT_EQ(buffer.Write('y', 0), 0);
  // A length of -1 means up to the terminating NUL; WriteLn then adds "\n".
  EXPECT_EQ(buffer.WriteLn("ab", -1), 0);
  // A null string with length -1 writes nothing and reports success.
  EXPECT_EQ(buffer.Write(static_cast<const char*>(nullptr), -1), 0);
  EXPECT_EQ(Text(out), std::string(100, ' ') + "xxxab\n");
  EXPECT_EQ(buffer.Free(), pdfcodecs::rc::kNotImplemented);
}

TEST(OutputBuffer, Writef) {
  struct Case {
    std::string expected;
    std::int32_t count;
    std::function<std::int32_t(DBuffer&)> call;
  };
  // Each case gives the exact output and the count Writef must return. %f prints the shortest
  // form, so 0.5 comes out as "0.5", not 0.500000.
  const Case cases[] = {
      {"0.5", 3, [](DBuffer& b) { return b.Writef("%f", 0.5); }},
      {"42", 2, [](DBuffer& b) { return b.Writef("%d", 42); }},
      {"1.5 2 0.000123 0.0123 3.141 32767 -32767 0 0.3 -1.25",
       52, [](DBuffer& b) {
         // Real values are printed compactly and clamped: 40000.0 prints as 32767, -50000.0 as
         // -32767, and -0.00001 as 0.
         return b.Writef("%f %g %e %G %.2f %f %E %f %f %f", 1.5, 2.0, 0.0001234, 0.0123456, 3.14159, 40000.0,
                         -50000.0, -0.00001, 0.3, -1.25);
       }},
      {"[  7|7  |007|-7|+7|ff|FF|17|2147483648|-1|65535]", 48,
       [](DBuffer& b) {
         // The integer conversions: width, left alignment, zero fill, '+', lower- and upper-case
         // hex, octal, %u above INT_MAX, a 64-bit %I64d and %hu at 65535.
         return b.Writef("[%3d|%-3d|%03d|%i|%+d|%x|%X|%o|%u|%I64d|%hu]", 7, 7, 7, -7, 7, 255, 255, 15, 2147483648u,
                         static_cast<long long>(-1), 65535);
       }},
      {"x (null) ab  A|%|B|AB|2.", 24,
       [](DBuffer& b) { return b.Writef("x %s %-4.2s%c|%%|%C|%ls|%#.1f", nullptr, "abc", 'A', u'B', u"AB", 2.0); }},
  };
  // The last case shows that %s of nullptr prints "(null)", that a precision cuts a string ("abc"
  // with .2 gives "ab  "), and that %C and %ls take char16_t text.
  for (const auto& c : cases) {
    RecordingStream out;
    DBuffer buffer(&out, 0);
    EXPECT_EQ(c.call(buffer), c.count) << c.expected;
    EXPECT_EQ(Text(out), c.expected);
  }
  RecordingStream out;
  DBuffer buffer(&out, 0);
  // WritefLn adds the newline and returns 0, not a character count.
  EXPECT_EQ(buffer.WritefLn("%s=%d", "n", 5), 0);
  EXPECT_EQ(Text(out), "n=5\n");
  int stored = 99;
  // %n produces no text, so only "ab" is counted.
  EXPECT_EQ(buffer.Writef("ab%n", &stored), 2);
  EXPECT_EQ(stored, 99);  // %n never writes through its argument
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  // Once the stream fails writes, Writef still returns its count of 3, while WritefLn and WriteHex
  // return the stream's code.
  out.FailCall("Write", 1, code, true);
  EXPECT_EQ(buffer.Writef("%d", 123), 3);
  EXPECT_EQ(buffer.WritefLn("%d", 123), code);
  EXPECT_EQ(buffer.WriteHex(reinterpret_cast<const unsigned char*>("a"), 1), code);
}

// Widths and precisions, written in the format or taken from "*", share one
// cap; counts never go negative or overflow, and what is counted is written.
TEST(OutputBuffer, WritefHugeWidthsAndPrecisions) {
  // Every width and precision, whether from the format or from '*', is capped at this value.
  constexpr std::int32_t kCap = DBuffer::kMaxFieldWidth;
  struct Case {
    const char* name;
    std::int32_t count;
    std::string head, tail;
    std::function<std::int32_t(DBuffer&)> call;
  };
  // Traced: precision INT_MAX with '+' on 5 gives kCap digits, plus the sign, 'a' and 'b', so kCap
  // + 3. Two '*' widths give 2 * kCap. -9 with a huge precision gives kCap digits plus '-'. A
  // negative '*' width means left alignment, and INT_MIN + 1 keeps its magnitude at INT_MAX, which
  // the cap then cuts down.
  const Case cases[] = {
      {"precision *", kCap + 3, "a+000", "05b", [](DBuffer& b) { return b.Writef("a%+.*db", INT_MAX, 5); }},
      {"two widths *", 2 * kCap, "   ", " y", [](DBuffer& b) { return b.Writef("%*s%*s", INT_MAX, "x", INT_MAX, "y"); }},
      {"written width", kCap, "   ", " 7", [](DBuffer& b) { return b.Writef("%2000000d", 7); }},
      {"width *", kCap, "   ", " 7", [](DBuffer& b) { return b.Writef("%*d", INT_MAX, 7); }},
      {"written precision", kCap + 1, "-000", "09", [](DBuffer& b) { return b.Writef("%.3000000d", -9); }},
      {"left width *", kCap, "1.5 ", "  ", [](DBuffer& b) { return b.Writef("%*f", INT_MIN + 1, 1.5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStream out;
    DBuffer buffer(&out, 0);
    EXPECT_EQ(c.call(buffer), c.count);
    const std::string text = Text(out);
    // The text is checked against the count, so a count that disagrees with what was written
    // fails.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(text.substr(0, c.head.size()), c.head);
    ASSERT_GE(text.size(), c.tail.size());
    EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail);
  }
}

// Real conversions honour the printf flags around the compact number: zero
// padding, a sign by the printed value, the point of "#".
TEST(OutputBuffer, WritefRealFlags) {
  struct Case {
    const char* format;
    double value;
    std::string expected;
  };
  // Zero padding goes after the sign. The sign follows the printed value, so -1e-5 printed as 0
  // shows "+0" under '+' and " 0" under ' '. '#' keeps the point after a whole number ("2."), but
  // precision 0 drops it.
  const Case cases[] = {
      {"%08f", 1.5, "000001.5"},   {"%08f", -1.5, "-00001.5"}, {"%+08f", 1.5, "+00001.5"},
      {"%-08f", 1.5, "1.5     "},  {"% 06g", 2.0, " 00002"},   {"%+f", 1e-5, "+0"},
      {"%+f", -1e-5, "+0"},        {"% f", -1e-5, " 0"},       {"%+f", -2.5, "-2.5"},
      {"%#f", 2.0, "2."},          {"%#e", 2.0, "2."},         {"%#.0f", 2.0, "2"},
      {"%#.3f", 2.0, "2."},        {"%#f", 2.5, "2.5"},        {"%#08f", 2.0, "0000002."},
  };
  for (const auto& c : cases) {
    RecordingStream out;
    DBuffer buffer(&out, 0);
    // The returned count must equal the length of the expected text.
    EXPECT_EQ(buffer.Writef(c.format, c.value), static_cast<std::int32_t>(c.expected.size())) << c.format;
    EXPECT_EQ(Text(out), c.expected) << c.format << " " << c.value;
  }
}

// Ordinary characters go out in runs: one write per run, not per character.
TEST(OutputBuffer, WritefWritesRunsOfOrdinaryCharacters) {
  RecordingStream out;
  DBuffer buffer(&out, 0);
  // "abc", "1" and "def" are the three writes.
  EXPECT_EQ(buffer.Writef("abc%ddef", 1), 7);
  EXPECT_EQ(Text(out), "abc1def");
  EXPECT_EQ(out.CountOf("Write"), 3);
}

// Hex writes of 2^31 bytes or more would need one write of 2^32 digits or
// more, which a 32-bit count cannot express: refused before anything is read
// or written.
TEST(OutputBuffer, HexWritesRefuseCountsBeyondOneWrite) {
  // Only 16 bytes exist, so these cases pass only if the count is refused before any byte is read.
  const std::vector<unsigned char> bytes(16, 0xAB);
  struct Case {
    const char* name;
    std::function<QKRESULT(DBuffer&, std::uint32_t)> call;
  };
  const Case cases[] = {
      {"WriteHex", [&](DBuffer& b, std::uint32_t n) { return b.WriteHex(bytes.data(), n); }},
      {"WriteHexR", [&](DBuffer& b, std::uint32_t n) { return b.WriteHexR(bytes.data(), n); }},
      {"QuoteHexString", [&](DBuffer& b, std::uint32_t n) { return b.QuoteHexString(bytes.data(), n, 1); }},
  };
  for (const auto& c : cases) {
    // 0x80000000 is the smallest count to refuse, and 0xFFFFFFFF is the largest.
    for (std::uint32_t n : {0x80000000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
      RecordingStream out;
      DBuffer buffer(&out, 0);
      EXPECT_EQ(c.call(buffer, n), pdfcodecs::rc::kInvalidArgument);
      EXPECT_TRUE(out.Written().empty());
    }
  }
}

TEST(OutputBuffer, MemoryBufferPositionsAndCopy) {
  DMemBuffer memory(16);
  ASSERT_EQ(memory.Write("hello world", -1), 0);
  EXPECT_EQ(memory.GetPos(), 11u);
  EXPECT_EQ(memory.GetTotalSize(), 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetBuffer()), 11), "hello world");
  // A position past the end is clamped to the end, 11, and still returns 0.
  EXPECT_EQ(memory.SetPos(1000), 0);
  EXPECT_EQ(memory.GetPos(), 11u);
  EXPECT_EQ(memory.SetPos(5), 0);
  // EnsureSize counts from the position: 5 + 100 gives a total of 105.
  EXPECT_EQ(memory.EnsureSize(100), 0);
  EXPECT_EQ(memory.GetTotalSize(), 105u);
  EXPECT_EQ(memory.Collapse(), 0);

  RecordingStream target;
  DBuffer to(&target, 0);
  // Only the five bytes before the position are copied, and the position stays at 5.
  EXPECT_EQ(memory.CopyTo(&to), 0);
  EXPECT_EQ(Text(target), "hello");
  EXPECT_EQ(memory.GetPos(), 5u);

  RecordingStream plain;
  DBuffer from(&plain, 0);
  // A DBuffer over a plain stream cannot hand out its bytes, so CopyTo is refused.
  EXPECT_EQ(from.CopyTo(&to), pdfcodecs::rc::kNoDirectAccess);

  // An owned stream is destroyed with the buffer.
  auto* owned = new DSizedMemoryBlock;
  owned->Create(0, 0);
  // Flag 1 gives the block to owner; deleting owned here as well would free it twice.
  DBuffer owner(owned, 1);
  EXPECT_EQ(owner.Write("x", 1), 0);
}

// A memory buffer may be both source and target: appending its own bytes
// (directly or through CopyTo) grows it without losing them.
TEST(OutputBuffer, MemoryBufferAppendsItsOwnBytes) {
  // 200 bytes cycling through 'a' to 'z'.
  std::string first(200, 0);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::function<QKRESULT(DMemBuffer&)> append;
  };
  const Case cases[] = {
      {"Write", [](DMemBuffer& m) { return m.Write(m.GetBuffer(), 200u); }},
      {"CopyTo", [](DMemBuffer& m) { return m.CopyTo(&m); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DMemBuffer memory(16);
    ASSERT_EQ(memory.Write(first.data(), 200), 0);
    ASSERT_EQ(memory.EnsureSize(56), 0);  // capacity used up: the append must grow the block
    // The source lies inside the block that must grow to take it, and the append must still copy
    // the original 200 bytes.
    EXPECT_EQ(c.append(memory), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetBuffer()), 400), first + first);
  }
}

}  // namespace
