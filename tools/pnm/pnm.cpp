/*
 * Parses and writes binary PNM headers. HeaderScanner reads the header number by number.
 * ParsePnmHeader uses it to check the magic, the dimensions and, except for PBM, maxval.
 * ReadPnmHeader passes it the first bytes of a stream and then puts the stream back at the first
 * row.
 */
#include "pnm.h"

#include <cctype>
#include <stdexcept>

namespace pdfcodec {
namespace {

// Longest header we accept: magic, three numbers and comments.
constexpr std::size_t kMaxHeader = 4096;

class HeaderScanner {
 public:
  HeaderScanner(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Skips white space and '#' comments, then reads a decimal number.
  bool Number(std::uint32_t& value) {
    for (;;) {
      // Running out of bytes before a digit means the header is cut short.
      if (pos_ >= size_) return false;
      // A comment runs to the next CR or LF, which the loop then skips as white space.
      if (data_[pos_] == '#') {
        while (pos_ < size_ && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else if (std::isspace(data_[pos_])) {
        ++pos_;
      } else {
        break;
      }
    }
    std::uint64_t v = 0;
    std::size_t start = pos_;
    while (pos_ < size_ && std::isdigit(data_[pos_]) && pos_ - start < 10) v = v * 10 + (data_[pos_++] - '0');
    if (pos_ == start || v > 0xFFFFFFFFu || (pos_ < size_ && std::isdigit(data_[pos_]))) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
  }
  // Exactly one white-space byte ends the header.
  bool EndOfHeader() {
    if (pos_ >= size_ || !std::isspace(data_[pos_])) return false;
    ++pos_;
    return true;
  }
  std::size_t Position() const { return pos_; }
  void Skip(std::size_t n) { pos_ += n; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

std::size_t PnmHeader::RowBytes() const {
  // PBM packs eight pixels a byte, so width 10 takes 2 bytes; a PPM of width 10 with maxval 1000
  // takes 10 * 3 * 2 = 60.
  if (kind == '4') return (static_cast<std::size_t>(width) + 7) / 8;
  return static_cast<std::size_t>(width) * Components() * (maxval > 255 ? 2 : 1);
}

bool ParsePnmHeader(const std::uint8_t* data, std::size_t size, PnmHeader& header, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (size < 2 || data[0] != 'P' || (data[1] != '4' && data[1] != '5' && data[1] != '6'))
    return fail("not a binary PBM, PGM or PPM file");
  // Filled in as a local copy so that header is left unchanged on failure; PBM keeps the default
  // maxval 1.
  PnmHeader h;
  h.kind = static_cast<char>(data[1]);
  HeaderScanner scan(data, size);
  scan.Skip(2);
  if (!scan.Number(h.width) || !scan.Number(h.height)) return fail("bad PNM dimensions");
  if (h.width == 0 || h.height == 0) return fail("PNM image is empty");
  if (h.kind != '4' && (!scan.Number(h.maxval) || h.maxval == 0 || h.maxval > 65535)) return fail("bad PNM maxval");
  if (!scan.EndOfHeader()) return fail("bad PNM header end");
  h.header_size = scan.Position();
  header = h;
  return true;
}

PnmHeader ReadPnmHeader(QKIO* in) {
  const std::int64_t start = in->GetPos();
  const std::int64_t size = in->GetSize();
  std::uint8_t buffer[kMaxHeader];
  // At most kMaxHeader bytes are read, so a longer header fails to parse.
  std::size_t n = size - start < static_cast<std::int64_t>(kMaxHeader) ? static_cast<std::size_t>(size - start) : kMaxHeader;
  if (size < start || in->Read(buffer, static_cast<std::uint32_t>(n)) < 0) throw std::runtime_error("cannot read the PNM header");
  PnmHeader header;
  std::string error;
  if (!ParsePnmHeader(buffer, n, header, &error)) throw std::runtime_error(error);
  // The read went past the header, so the stream is sent back to just after it.
  if (in->Seek(0, start + static_cast<std::int64_t>(header.header_size)) < 0)
    throw std::runtime_error("cannot seek past the PNM header");
  return header;
}

std::string PnmHeaderText(char kind, std::uint32_t width, std::uint32_t height, std::uint32_t maxval) {
  std::string text = std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  if (kind != '4') text += std::to_string(maxval) + "\n";
  return text;
}

}  // namespace pdfcodec
