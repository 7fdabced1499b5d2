// DBuffer's printf-style engine and the compact number rule for reals.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdfcodecs/filters/output_buffer.h"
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

// Runs of converted text go to the buffer through these; each counts the
// characters produced and remembers the first failing write.
class Sink {
 public:
  Sink(std::int64_t& count, QKRESULT& failure) : count_(count), failure_(failure) {}
  template <class WriteFn>
  void Add(WriteFn write, std::uint32_t n) {
    if (n == 0) return;
    QKRESULT r = write();
    if (r && !failure_) failure_ = r;
    count_ += n;
  }

 private:
  std::int64_t& count_;
  QKRESULT& failure_;
};

}  // namespace

std::int32_t DBuffer::qk_format(const char* format, va_list args_in) {
  va_list args;
  va_copy(args, args_in);
  std::int64_t count = 0;  // reported clamped to the 32-bit result
  format_failure_ = 0;
  Sink sink(count, format_failure_);
  auto text = [&](const char* s, std::uint32_t n) { sink.Add([&] { return Write(s, static_cast<std::int32_t>(n)); }, n); };
  auto fill = [&](char c, std::uint32_t n) { sink.Add([&] { return Write(c, n); }, n); };
  // Text of a conversion, padded to the width.
  auto padded = [&](const Conversion& c, const char* s, std::uint32_t n) {
    const std::uint32_t pad = c.width > static_cast<std::int32_t>(n) ? c.width - n : 0;
    if (!c.left) fill(' ', pad);
    text(s, n);
    if (c.left) fill(' ', pad);
  };
  // Integers and pointers go through the C library with the same conversion.
  auto integer = [&](const Conversion& c, bool is_signed, std::uint64_t bits) {
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "%%%s%s%s%s%s*.*ll%c", c.left ? "-" : "", c.plus ? "+" : "", c.space ? " " : "",
                  c.alternate ? "#" : "", c.zero ? "0" : "", c.type == 'i' ? 'd' : c.type);
    char local[128];
    const int n = is_signed ? std::snprintf(local, sizeof local, pattern, c.width, c.precision,
                                            static_cast<long long>(bits))
                            : std::snprintf(local, sizeof local, pattern, c.width, c.precision,
                                            static_cast<unsigned long long>(bits));
    if (n < 0) return;  // a conversion the C library refuses produces nothing
    if (n < static_cast<int>(sizeof local)) return text(local, static_cast<std::uint32_t>(n));
    auto* big = static_cast<char*>(MKallocI(static_cast<std::size_t>(n) + 1, 0xFF));
    if (!big) return;
    is_signed ? std::snprintf(big, n + 1u, pattern, c.width, c.precision, static_cast<long long>(bits))
              : std::snprintf(big, n + 1u, pattern, c.width, c.precision, static_cast<unsigned long long>(bits));
    text(big, static_cast<std::uint32_t>(n));
    MKfree(big);
  };
  // Wide text converted to the single-byte code page, at most limit units.
  auto wide = [&](const Conversion& c, const char16_t* s, std::int32_t units) {
    const std::size_t need = QKWideToNarrow(s, units, nullptr, 0);
    auto* narrow = static_cast<char*>(MKallocI(need + 1, 0xFF));
    if (!narrow) return;
    QKWideToNarrow(s, units, narrow, need);
    padded(c, narrow, static_cast<std::uint32_t>(need));
    MKfree(narrow);
  };
  auto wide_units = [](const char16_t* s, std::int32_t limit) {
    std::int32_t n = 0;
    while ((limit < 0 || n < limit) && s[n]) ++n;
    return n;
  };

  const char* f = format ? format : "";
  while (*f) {
    const char* run = f;
    while (*f && *f != '%') ++f;
    text(run, static_cast<std::uint32_t>(f - run));
    if (!*f) break;
    Conversion c;
    f = ParseConversion(f + 1, args, c);
    const bool wide_size = c.size == Conversion::kLong || c.size == Conversion::kWide;
    switch (c.type) {
      case '%':
        text("%", 1);
        break;
      case 'd':
      case 'i': {
        std::int64_t v = c.size == Conversion::kLongLong ? va_arg(args, long long)
                         : c.size == Conversion::kNative ? va_arg(args, std::intptr_t)
                                                         : va_arg(args, int);
        if (c.size == Conversion::kShort) v = static_cast<short>(v);
        integer(c, true, static_cast<std::uint64_t>(v));
        break;
      }
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        std::uint64_t v = c.size == Conversion::kLongLong ? va_arg(args, unsigned long long)
                          : c.size == Conversion::kNative ? va_arg(args, std::uintptr_t)
                                                          : va_arg(args, unsigned int);
        if (c.size == Conversion::kShort) v = static_cast<unsigned short>(v);
        integer(c, false, v);
        break;
      }
      case 'p': {
        c = Conversion{};
        c.type = 'X';
        c.precision = static_cast<std::int32_t>(2 * sizeof(void*));
        integer(c, false, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)));
        break;
      }
      case 'c':
      case 'C': {
        const int v = va_arg(args, int);
        if ((c.type == 'C' && c.size != Conversion::kShort) || (c.type == 'c' && wide_size)) {
          const char16_t unit = static_cast<char16_t>(v);
          wide(c, &unit, 1);
        } else {
          const char ch = static_cast<char>(v);
          padded(c, &ch, 1);
        }
        break;
      }
      case 's':
      case 'S': {
        const void* p = va_arg(args, const void*);
        if (!p) {
          padded(c, "(null)", 6);
        } else if ((c.type == 'S' && c.size != Conversion::kShort) || (c.type == 's' && wide_size)) {
          const auto* s = static_cast<const char16_t*>(p);
          wide(c, s, wide_units(s, c.precision));
        } else {
          const auto* s = static_cast<const char*>(p);
          padded(c, s, static_cast<std::uint32_t>(c.precision < 0 ? std::strlen(s) : strnlen(s, c.precision)));
        }
        break;
      }
      case 'Z': {
        // A counted string: 16-bit length in bytes, 16-bit capacity, buffer.
        struct Counted {
          std::uint16_t length;
          std::uint16_t capacity;
          const void* buffer;
        };
        const auto* counted = va_arg(args, const Counted*);
        if (!counted || !counted->buffer) {
          padded(c, "(null)", 6);
        } else if (wide_size) {
          wide(c, static_cast<const char16_t*>(counted->buffer), counted->length / 2);
        } else {
          padded(c, static_cast<const char*>(counted->buffer), counted->length);
        }
        break;
      }
      case 'n':
        (void)va_arg(args, void*);  // counts are not stored, see the header
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        // The sign goes by the printed number (-0.00001 prints as 0, so
        // "%+f" gives +0); "0" pads with zeros after the sign; "#" adds a
        // point unless the precision is 0 (none given means 6).
        char real[24];  // real[0]: room for a sign in front of the number
        char* number = real + 1;
        std::uint32_t length = CompactReal(va_arg(args, double), number);
        std::uint32_t sign = number[0] == '-' ? 1 : 0;
        if (!sign && (c.plus || c.space)) {
          *--number = c.plus ? '+' : ' ';
          ++length;
          sign = 1;
        }
        if (c.alternate && c.precision != 0 && !std::memchr(number, '.', length)) number[length++] = '.';
        if (c.zero && !c.left && c.width > static_cast<std::int32_t>(length)) {
          text(number, sign);
          fill('0', c.width - length);
          text(number + sign, length - sign);
        } else {
          padded(c, number, length);
        }
        break;
      }
      case '\0':
        break;
      default:
        text(&c.type, 1);
        break;
    }
  }
  va_end(args);
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
}
