/*
 * Tests DBuffer, which formats text into a QKIO stream: escaped and hex strings, repeated
 * characters, lines, printf-style Writef with its returned character count, and how write failures
 * surface. Also tests DMemBuffer, an in-memory buffer with a movable position, a size that can be
 * reserved, and copying into another DBuffer. Every check reads back what a RecordingStream
 * received.
 */
#include "pdfcodecs/filters/output_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"

namespace {

using testsupport::RecordingStream;

std::string Text(const RecordingStream& s) { return std::string(s.Written().begin(), s.Written().end()); }

TEST(OutputBuffer, QuotingAndHex) {
  RecordingStream out;
  DBuffer buffer(&out, 0);
  const char quoted[] = {'a', '(', 'b', '\n', '\\'};
  // The last two arguments ask for parentheses around the string and for escaping, so `(`, the
  // newline and the backslash each gain a backslash.
  EXPECT_EQ(buffer.QuoteString(quoted, 5, 1, 1), 0);
  EXPECT_EQ(Text(out), "(a\\(b\\n\\\\)");

  struct Case {
    std::string input;
    int parentheses, escape;
    std::string expected;
  };
  // Escaping without parentheses writes control and high bytes as three-digit octal, uses \f and
  // \r for those two, and escapes `)`. Parentheses alone leave bytes raw. The explicit length of 3
  // makes the NUL byte part of the input.
  const Case cases[] = {
      {"\xE9\t\x01\f\r)", 0, 1, "\\351\\011\\001\\f\\r\\)"},
      {"\xE9\t\x01", 1, 0, "(\xE9\t\x01)"},
      {std::string("a\0b", 3), 0, 1, "a\\000b"},
  };
  for (const auto& c : cases) {
    RecordingStream s;
    DBuffer b(&s, 0);
    EXPECT_EQ(b.QuoteString(c.input.data(), static_cast<std::int32_t>(c.input.size()), c.parentheses, c.escape), 0);
    EXPECT_EQ(Text(s), c.expected);
  }

  RecordingStream hex;
  DBuffer h(&hex, 0);
  const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
  // The calls write their hex into one stream: FEFF then 0041 for "A", eight digits for the DWord,
  // four for the Word, and the bytes inside angle brackets. WriteHex with a null pointer writes
  // nothing.
  EXPECT_EQ(h.WriteAsUnicode("A"), 0);
  EXPECT_EQ(h.WriteHexDWord(0x12AB), 0);
  EXPECT_EQ(h.WriteHexWord(0x0F), 0);
  EXPECT_EQ(h.QuoteHexString(bytes, 3, 1), 0);
  EXPECT_EQ(h.WriteHex(nullptr, 4), 0);
  EXPECT_EQ(Text(hex), "FEFF0041000012AB000F<01ABFF>");
}

TEST(OutputBuffer, RepeatedCharactersAndLines) {
  RecordingStream out;
  DBuffer buffer(&out, 0);
  EXPECT_EQ(buffer.Write(' ', 100), 0);
  EXPECT_EQ(out.CountOf("Write"), 2);  // 64 and 36
  EXPECT_EQ(buffer.Write('x', 3), 0);
  EXPECT_EQ(out.CountOf("Write"), 5);  // one write per copy
  // A count of zero writes nothing.
  EXPECT_EQ(buffer.Write('y', 0), 0);
  EXPECT_EQ(buffer.WriteLn("ab", -1), 0);
  // A null pointer with length -1 writes nothing and still returns 0.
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
  // Each case checks the character count Writef returns as well as the text.
  const Case cases[] = {
      {"0.5", 3, [](DBuffer& b) { return b.Writef("%f", 0.5); }},
      {"42", 2, [](DBuffer& b) { return b.Writef("%d", 42); }},
      {"1.5 2 0.000123 0.0123 3.141 32767 -32767 0 0.3 -1.25",
       52, [](DBuffer& b) {
         // The expected text shows fixed notation even for %e and %g, trailing zeros dropped, and
         // 40000 and -50000 written as 32767 and -32767.
         return b.Writef("%f %g %e %G %.2f %f %E %f %f %f", 1.5, 2.0, 0.0001234, 0.0123456, 3.14159, 40000.0,
                         -50000.0, -0.00001, 0.3, -1.25);
       }},
      {"[  7|7  |007|-7|+7|ff|FF|17|2147483648|-1|65535]", 48,
       [](DBuffer& b) {
         return b.Writef("[%3d|%-3d|%03d|%i|%+d|%x|%X|%o|%u|%I64d|%hu]", 7, 7, 7, -7, 7, 255, 255, 15, 2147483648u,
                         static_cast<long long>(-1), 65535);
       }},
      {"x (null) ab  A|%|B|AB|2.", 24,
       [](DBuffer& b) { return b.Writef("x %s %-4.2s%c|%%|%C|%ls|%#.1f", nullptr, "abc", 'A', u'B', u"AB", 2.0); }},
  };
  for (const auto& c : cases) {
    RecordingStream out;
    DBuffer buffer(&out, 0);
    EXPECT_EQ(c.call(buffer), c.count) << c.expected;
    EXPECT_EQ(Text(out), c.expected);
  }
  RecordingStream out;
  DBuffer buffer(&out, 0);
  EXPECT_EQ(buffer.WritefLn("%s=%d", "n", 5), 0);
  EXPECT_EQ(Text(out), "n=5\n");
  int stored = 99;
  // The count covers only "ab", since %n adds no characters.
  EXPECT_EQ(buffer.Writef("ab%n", &stored), 2);
  EXPECT_EQ(stored, 99);  // %n never writes through its argument
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  // After Write is set to fail, Writef still returns its count of 3, while WritefLn and then
  // WriteHex return the failure code.
  out.FailCall("Write", 1, code, true);
  EXPECT_EQ(buffer.Writef("%d", 123), 3);
  EXPECT_EQ(buffer.WritefLn("%d", 123), code);
  EXPECT_EQ(buffer.WriteHex(reinterpret_cast<const unsigned char*>("a"), 1), code);
}

TEST(OutputBuffer, MemoryBufferPositionsAndCopy) {
  DMemBuffer memory(16);
  ASSERT_EQ(memory.Write("hello world", -1), 0);
  EXPECT_EQ(memory.GetPos(), 11u);
  EXPECT_EQ(memory.GetTotalSize(), 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(memory.GetBuffer()), 11), "hello world");
  // A position past the end is clamped to the 11 bytes written.
  EXPECT_EQ(memory.SetPos(1000), 0);
  EXPECT_EQ(memory.GetPos(), 11u);
  EXPECT_EQ(memory.SetPos(5), 0);
  EXPECT_EQ(memory.EnsureSize(100), 0);
  // The reserved room is counted from the current position: 5 + 100 = 105.
  EXPECT_EQ(memory.GetTotalSize(), 105u);
  EXPECT_EQ(memory.Collapse(), 0);

  RecordingStream target;
  DBuffer to(&target, 0);
  EXPECT_EQ(memory.CopyTo(&to), 0);
  // After SetPos(5) and Collapse, only the first 5 bytes are copied, and the position stays 5.
  EXPECT_EQ(Text(target), "hello");
  EXPECT_EQ(memory.GetPos(), 5u);

  RecordingStream plain;
  DBuffer from(&plain, 0);
  // A DBuffer over a plain stream cannot give direct access to its bytes, so it cannot be copied
  // from.
  EXPECT_EQ(from.CopyTo(&to), pdfcodecs::rc::kNoDirectAccess);

  // An owned stream is destroyed with the buffer.
  auto* owned = new DSizedMemoryBlock;
  owned->Create(0, 0);
  // An ownership flag of 1 hands the heap-allocated block to the buffer.
  DBuffer owner(owned, 1);
  EXPECT_EQ(owner.Write("x", 1), 0);
}

}  // namespace
