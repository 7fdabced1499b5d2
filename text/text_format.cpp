// DBuffer's printf-style engine and the compact number rule for reals.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdfcodecs/text/output_buffer.h"
#include "pdfcodecs/platform/text.h"

namespace {

// One parsed conversion: %[flags][width][.precision][size]conversion.
struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zero = false;
  std::int32_t width = 0;
  std::int32_t precision = -1;  // -1: none given
  enum Size { kDefault, kShort, kLong, kLongLong, kWide, kNative } size = kDefault;
  char type = 0;
};

// Prints a real by the compact rule into out (room for 16 characters).
std::uint32_t CompactReal(double value, char* out) {
  if (std::isnan(value)) value = 0;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32767;
  double magnitude = std::fabs(value);
  if (magnitude < 1.52587890625e-5) {
    out[0] = '0';
    return 1;
  }
  std::uint32_t n = 0;
  if (value < 0) out[n++] = '-';
  const auto integer = static_cast<std::int32_t>(magnitude);
  // Truncated to millionths after a nudge far below one millionth, so that
  // a decimal such as 0.3, stored just below itself, keeps its digit.
  auto fraction = static_cast<std::int32_t>((magnitude - integer) * 1e6 + 1e-5);
  if (fraction > 999999) fraction = 999999;
  char digits[12];
  std::snprintf(digits, sizeof digits, "%06" PRId32, fraction);
  std::uint32_t keep = 3;
  if (integer == 0) {
    // Below 1: leading zeros do not count, so 3 significant digits remain.
    for (std::uint32_t i = 0; i < 3 && digits[i] == '0'; ++i) ++keep;
  }
  while (keep > 0 && digits[keep - 1] == '0') --keep;
  n += static_cast<std::uint32_t>(std::snprintf(out + n, 16 - n, "%" PRId32, integer));
  if (keep > 0) {
    out[n++] = '.';
    std::memcpy(out + n, digits, keep);
    n += keep;
  }
  return n;
}

constexpr std::int32_t kMaxField = DBuffer::kMaxFieldWidth;

const char* ParseConversion(const char* f, va_list& args, Conversion& c) {
  for (;; ++f) {
    if (*f == '-') c.left = true;
    else if (*f == '+') c.plus = true;
    else if (*f == ' ') c.space = true;
    else if (*f == '#') c.alternate = true;
    else if (*f == '0') c.zero = true;
    else break;
  }
  // Widths and precisions, written or from "*", share one cap (see the
  // header); a negative "*" width means "-", a negative precision none.
  if (*f == '*') {
    const std::int64_t width = va_arg(args, int);
    if (width < 0) c.left = true;
    c.width = static_cast<std::int32_t>(std::min<std::int64_t>(width < 0 ? -width : width, kMaxField));
    ++f;
  } else {
    for (; *f >= '0' && *f <= '9'; ++f) c.width = std::min(c.width * 10 + (*f - '0'), kMaxField);
  }
  if (*f == '.') {
    ++f;
    c.precision = 0;
    if (*f == '*') {
      const int precision = va_arg(args, int);
      c.precision = precision < 0 ? -1 : std::min(precision, kMaxField);
      ++f;
    } else {
      for (; *f >= '0' && *f <= '9'; ++f) c.precision = std::min(c.precision * 10 + (*f - '0'), kMaxField);
    }
  }
  if (*f == 'h') {
    c.size = Conversion::kShort;
    while (*f == 'h') ++f;
  } else if (*f == 'l') {
    c.size = f[1] == 'l' ? Conversion::kLongLong : Conversion::kLong;
    f += c.size == Conversion::kLongLong ? 2 : 1;
  } else if (*f == 'w') {
    c.size = Conversion::kWide;
    ++f;
  } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
    c.size = Conversion::kLongLong;
    f += 3;
  } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
    c.size = Conversion::kLong;
    f += 3;
  } else if (*f == 'I' || *f == 'z') {
    c.size = Conversion::kNative;
    ++f;
  }
  c.type = *f;
  return *f ? f + 1 : f;
}

// One qk_format call: the literal text and each kind of conversion in a
// function of its own, all writing through the buffer, counting the
// characters produced and remembering the first failing write.
class Formatter {
 public:
  Formatter(DBuffer& out, va_list args, QKRESULT& failure) : out_(out), failure_(failure) { va_copy(args_, args); }
  ~Formatter() { va_end(args_); }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // Characters produced (writes that failed included).
  std::int64_t Run(const char* format);

 private:
  void Text(const char* s, std::uint32_t n) {
    if (n) Count(out_.Write(s, static_cast<std::int32_t>(n)), n);
  }
  void Fill(char c, std::uint32_t n) {
    if (n) Count(out_.Write(c, n), n);
  }
  void Count(QKRESULT result, std::uint32_t n) {
    if (result && !failure_) failure_ = result;
    count_ += n;
  }
  void Padded(const Conversion& c, const char* s, std::uint32_t n);
  void Integer(const Conversion& c, bool is_signed, std::uint64_t bits);
  void Wide(const Conversion& c, const char16_t* s, std::int32_t units);

  void SignedInteger(const Conversion& c);
  void UnsignedInteger(const Conversion& c);
  void Pointer();
  void Character(const Conversion& c);
  void String(const Conversion& c);
  void CountedString(const Conversion& c);
  void Real(const Conversion& c);

  static bool WideSize(const Conversion& c) {
    return c.size == Conversion::kLong || c.size == Conversion::kWide;
  }
  // Characters and strings: the upper-case conversion is wide unless "h"
  // says otherwise, the lower-case one with "l" or "w".
  static bool WideText(const Conversion& c, char narrow_type) {
    return c.type == narrow_type ? WideSize(c) : c.size != Conversion::kShort;
  }

  DBuffer& out_;
  QKRESULT& failure_;
  va_list args_;
  std::int64_t count_ = 0;
};

// Text of a conversion, padded to the width.
void Formatter::Padded(const Conversion& c, const char* s, std::uint32_t n) {
  const std::uint32_t pad = c.width > static_cast<std::int32_t>(n) ? c.width - n : 0;
  if (!c.left) Fill(' ', pad);
  Text(s, n);
  if (c.left) Fill(' ', pad);
}

// Integers and pointers go through the C library with the same conversion.
void Formatter::Integer(const Conversion& c, bool is_signed, std::uint64_t bits) {
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%%%s%s%s%s%s*.*ll%c", c.left ? "-" : "", c.plus ? "+" : "", c.space ? " " : "",
                c.alternate ? "#" : "", c.zero ? "0" : "", c.type == 'i' ? 'd' : c.type);
  auto print = [&](char* to, std::size_t room) {
    return is_signed ? std::snprintf(to, room, pattern, c.width, c.precision, static_cast<long long>(bits))
                     : std::snprintf(to, room, pattern, c.width, c.precision, static_cast<unsigned long long>(bits));
  };
  char local[128];
  const int n = print(local, sizeof local);
  if (n < 0) return;  // a conversion the C library refuses produces nothing
  if (n < static_cast<int>(sizeof local)) return Text(local, static_cast<std::uint32_t>(n));
  auto* big = static_cast<char*>(MKallocI(static_cast<std::size_t>(n) + 1, 0xFF));
  if (!big) return;
  print(big, n + 1u);
  Text(big, static_cast<std::uint32_t>(n));
  MKfree(big);
}

// Wide text converted to the single-byte code page.
void Formatter::Wide(const Conversion& c, const char16_t* s, std::int32_t units) {
  const std::size_t need = QKWideToNarrow(s, units, nullptr, 0);
  auto* narrow = static_cast<char*>(MKallocI(need + 1, 0xFF));
  if (!narrow) return;
  QKWideToNarrow(s, units, narrow, need);
  Padded(c, narrow, static_cast<std::uint32_t>(need));
  MKfree(narrow);
}

void Formatter::SignedInteger(const Conversion& c) {
  std::int64_t v = c.size == Conversion::kLongLong ? va_arg(args_, long long)
                   : c.size == Conversion::kNative ? va_arg(args_, std::intptr_t)
                                                   : va_arg(args_, int);
  if (c.size == Conversion::kShort) v = static_cast<short>(v);
  Integer(c, true, static_cast<std::uint64_t>(v));
}

void Formatter::UnsignedInteger(const Conversion& c) {
  std::uint64_t v = c.size == Conversion::kLongLong ? va_arg(args_, unsigned long long)
                    : c.size == Conversion::kNative ? va_arg(args_, std::uintptr_t)
                                                    : va_arg(args_, unsigned int);
  if (c.size == Conversion::kShort) v = static_cast<unsigned short>(v);
  Integer(c, false, v);
}

// A pointer prints as upper-case hex digits, all of them.
void Formatter::Pointer() {
  Conversion c;
  c.type = 'X';
  c.precision = static_cast<std::int32_t>(2 * sizeof(void*));
  Integer(c, false, reinterpret_cast<std::uintptr_t>(va_arg(args_, void*)));
}

void Formatter::Character(const Conversion& c) {
  const int v = va_arg(args_, int);
  if (WideText(c, 'c')) {
    const char16_t unit = static_cast<char16_t>(v);
    Wide(c, &unit, 1);
  } else {
    const char ch = static_cast<char>(v);
    Padded(c, &ch, 1);
  }
}

void Formatter::String(const Conversion& c) {
  const void* p = va_arg(args_, const void*);
  if (!p) {
    Padded(c, "(null)", 6);
  } else if (WideText(c, 's')) {
    const auto* s = static_cast<const char16_t*>(p);
    std::int32_t units = 0;  // up to the precision
    while ((c.precision < 0 || units < c.precision) && s[units]) ++units;
    Wide(c, s, units);
  } else {
    const auto* s = static_cast<const char*>(p);
    Padded(c, s, static_cast<std::uint32_t>(c.precision < 0 ? std::strlen(s) : strnlen(s, c.precision)));
  }
}

// A counted string: 16-bit length in bytes, 16-bit capacity, buffer.
void Formatter::CountedString(const Conversion& c) {
  struct Counted {
    std::uint16_t length;
    std::uint16_t capacity;
    const void* buffer;
  };
  const auto* counted = va_arg(args_, const Counted*);
  if (!counted || !counted->buffer) {
    Padded(c, "(null)", 6);
  } else if (WideSize(c)) {
    Wide(c, static_cast<const char16_t*>(counted->buffer), counted->length / 2);
  } else {
    Padded(c, static_cast<const char*>(counted->buffer), counted->length);
  }
}

// The sign goes by the printed number (-0.00001 prints as 0, so "%+f" gives
// +0); "0" pads with zeros after the sign; "#" adds a point unless the
// precision is 0 (none given means 6).
void Formatter::Real(const Conversion& c) {
  char real[24];  // real[0]: room for a sign in front of the number
  char* number = real + 1;
  std::uint32_t length = CompactReal(va_arg(args_, double), number);
  std::uint32_t sign = number[0] == '-' ? 1 : 0;
  if (!sign && (c.plus || c.space)) {
    *--number = c.plus ? '+' : ' ';
    ++length;
    sign = 1;
  }
  if (c.alternate && c.precision != 0 && !std::memchr(number, '.', length)) number[length++] = '.';
  if (c.zero && !c.left && c.width > static_cast<std::int32_t>(length)) {
    Text(number, sign);
    Fill('0', c.width - length);
    Text(number + sign, length - sign);
  } else {
    Padded(c, number, length);
  }
}

std::int64_t Formatter::Run(const char* format) {
  const char* f = format ? format : "";
  while (*f) {
    const char* run = f;
    while (*f && *f != '%') ++f;
    Text(run, static_cast<std::uint32_t>(f - run));
    if (!*f) break;
    Conversion c;
    f = ParseConversion(f + 1, args_, c);
    switch (c.type) {
      case '%': Text("%", 1); break;
      case 'd':
      case 'i': SignedInteger(c); break;
      case 'o':
      case 'u':
      case 'x':
      case 'X': UnsignedInteger(c); break;
      case 'p': Pointer(); break;
      case 'c':
      case 'C': Character(c); break;
      case 's':
      case 'S': String(c); break;
      case 'Z': CountedString(c); break;
      case 'n': (void)va_arg(args_, void*); break;  // counts are not stored, see the header
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': Real(c); break;
      case '\0': break;
      default: Text(&c.type, 1); break;
    }
  }
  return count_;
}

}  // namespace

std::int32_t DBuffer::qk_format(const char* format, va_list args) {
  format_failure_ = 0;
  Formatter formatter(*this, args, format_failure_);
  return static_cast<std::int32_t>(std::min<std::int64_t>(formatter.Run(format), INT32_MAX));
}
