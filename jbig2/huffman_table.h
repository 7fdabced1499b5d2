// Jbig2HuffmanTable: a prefix code table of T.88 Annex B turned into one
// lookup array indexed by the next bits of the stream, and
// Jbig2HuffmanReader, the bit reader that decodes with it. The standard
// tables B.1 to B.15 are line lists here; Jbig2Context builds them on first
// use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jbig2/int_coder.h"
#include "pdfcodecs/platform/memory.h"

struct Jbig2HuffmanLine {
  std::uint8_t preflen;
  std::uint8_t rangelen;
  std::int32_t rangelow;
};

// The longest prefix a table may have: the lookup array then stays at
// 64 K entries (512 KiB). Real tables stay far below.
inline constexpr unsigned kJbig2MaxPrefixLength = 16;

class Jbig2HuffmanTable : public MKAllocated {
 public:
  struct Entry {
    std::int32_t value;  // RANGELOW, or the whole value when its range bits fit the lookup
    std::uint8_t bits;   // bits the lookup consumes
    std::uint8_t range_bits;  // range bits still to read
    std::uint8_t flags;
    std::uint8_t unused;
  };
  static constexpr std::uint8_t kValid = 1, kOob = 2, kLower = 4;

  Jbig2HuffmanTable() = default;
  ~Jbig2HuffmanTable() { MKfree(entries_); }
  Jbig2HuffmanTable(const Jbig2HuffmanTable&) = delete;
  Jbig2HuffmanTable& operator=(const Jbig2HuffmanTable&) = delete;

  // lines in table order. With range_lines the last two lines (before the
  // out-of-band one) are the lower and the upper range line; with oob the
  // last line is the out-of-band line. Lines with PREFLEN 0 get no code.
  // False when a prefix is longer than kJbig2MaxPrefixLength, a range is
  // wider than 32 bits, the lengths oversubscribe the code space, or
  // memory runs out.
  bool Build(const Jbig2HuffmanLine* lines, std::uint32_t count, bool range_lines, bool oob);

  unsigned LookupBits() const { return lookup_bits_; }
  const Entry& Lookup(std::uint32_t index) const { return entries_[index]; }

 private:
  Entry* entries_ = nullptr;
  unsigned lookup_bits_ = 0;
};

// The standard tables: index 0 is B.1, 14 is B.15. False for another
// index; the table is built into `table`.
bool BuildStandardHuffmanTable(unsigned index, Jbig2HuffmanTable& table);
inline constexpr unsigned kJbig2StandardTableCount = 15;

// Most significant bit first over a byte range. Reads past the end give
// 0 bits and are remembered: a decode that needed them is refused.
class Jbig2HuffmanReader {
 public:
  Jbig2HuffmanReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

  // kInvalid for a code the table does not have, a value outside 32
  // signed bits, or bits past the end of the data.
  Jbig2IntResult Decode(const Jbig2HuffmanTable& table, std::int32_t& value);
  // n <= 32 bits as an unsigned value.
  std::uint32_t ReadBits(unsigned n);
  void AlignToByte() { bit_position_ = (bit_position_ + 7) & ~std::uint64_t{7}; }
  // The byte the (aligned) reader is at, and skipping whole bytes.
  std::size_t BytePosition() const { return static_cast<std::size_t>(bit_position_ >> 3); }
  const std::uint8_t* Data() const { return data_; }
  std::size_t Length() const { return length_; }
  std::size_t BytesLeft() const { return BytePosition() < length_ ? length_ - BytePosition() : 0; }
  void SkipBytes(std::size_t n) { bit_position_ += static_cast<std::uint64_t>(n) * 8; }
  bool Overrun() const { return bit_position_ > static_cast<std::uint64_t>(length_) * 8; }

 private:
  std::uint32_t Peek32() const;

  const std::uint8_t* data_;
  std::size_t length_;
  std::uint64_t bit_position_ = 0;
};
