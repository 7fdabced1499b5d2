/*
 * Helpers for driving QKCCITTCodec over source and destination pieces of any size, and for
 * building and comparing the bitmaps the tests check. FaxParams is turned into codec flags.
 * PieceFeeder hands the codec fixed-size copies of the source. DecodePieces and EncodePieces loop
 * on each answer from the codec: 1 wants more source, 2 has filled the destination, and for the
 * decoder 0 ends a row while 3 stops. The bitmap helpers make seeded random pages, read P4 PBM
 * files, invert pixels and clear padding bits. The libtiff helpers write a temporary TIFF with
 * matching fax tags and read the strip back, giving a second coder to compare against.
 */
#include "ccitt_test_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "pdfcodecs/fax/ccitt_codec.h"
#include "test_data.h"

namespace ccitt_test {

// For example, K = -1 with EndOfLine and BlackIs1 at width 399 gives "K-1_eol_b1_w399".
std::string FaxParams::Name() const {
  return "K" + std::to_string(K) + (end_of_line ? "_eol" : "") + (byte_align ? "_align" : "") +
         (end_of_block ? "_eob" : "") + (black_is_1 ? "_b1" : "") + "_w" + std::to_string(columns);
}

// gtest uses PrintTo for Bitmap values in failure messages. The digest is a base-31 polynomial
// hash wrapping at 32 bits, which keeps large bitmaps short in the output.
void PrintTo(const Bitmap& b, std::ostream* os) {
  std::uint32_t sum = 0;
  for (auto byte : b.bits) sum = sum * 31 + byte;
  *os << b.width << "x" << b.height << " (" << b.bits.size() << " bytes, digest " << sum << ")";
}

// Widths are compared first because the stride comes from them. Rows run up to the greater height,
// and a byte past the end of either vector shows as -1. Returns "same" when no byte differs.
std::string FirstDifference(const Bitmap& a, const Bitmap& b) {
  if (a.width != b.width) return "widths differ";
  const std::size_t stride = a.Stride();
  for (std::size_t r = 0; r < std::max(a.height, b.height); ++r) {
    for (std::size_t i = 0; i < stride; ++i) {
      const std::size_t k = r * stride + i;
      const int x = k < a.bits.size() ? a.bits[k] : -1, y = k < b.bits.size() ? b.bits[k] : -1;
      if (x != y) return "row " + std::to_string(r) + " byte " + std::to_string(i) + ": " + std::to_string(x) + " vs " + std::to_string(y);
    }
  }
  return "same";
}

// A binary P4 PBM is "P4", whitespace-separated width and height in decimal, one whitespace byte,
// then the packed rows with 1 = black. Parsing starts at offset 2, just after the magic.
Bitmap ReadPbm(const std::filesystem::path& path) {
  Bytes file = testsupport::ReadFile(path);
  Bitmap b;
  std::size_t pos = 2;
  auto number = [&]() {
    while (pos < file.size() && std::isspace(file[pos])) ++pos;
    std::uint32_t v = 0;
    while (pos < file.size() && std::isdigit(file[pos])) v = v * 10 + (file[pos++] - '0');
    return v;
  };
  EXPECT_TRUE(file.size() > 2 && file[0] == 'P' && file[1] == '4') << path;
  b.width = number();
  b.height = number();
  ++pos;  // the single white-space byte before the rows
  b.bits.assign(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
  // The pixel data must be exactly stride × height bytes.
  EXPECT_EQ(b.bits.size(), b.Stride() * b.height) << path;
  return b;
}

Bitmap WithCleanPadding(Bitmap b) {
  // For width 399, the stride is 50, so 400 bits leave 1 extra bit and a mask of 0xFE. For width
  // 10, 6 extra bits give a mask of 0xC0.
  const unsigned extra = static_cast<unsigned>(b.Stride() * 8 - b.width);
  if (extra == 0) return b;
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << extra);
  for (std::size_t r = 0; r < b.height; ++r) b.bits[r * b.Stride() + b.Stride() - 1] &= mask;
  return b;
}

Bitmap RowsAsBitmap(const Bytes& rows, std::uint32_t width) {
  Bitmap b{width, 0, rows};
  // The height is rounded down, so a trailing partial row is dropped.
  b.height = static_cast<std::uint32_t>(rows.size() / b.Stride());
  return WithCleanPadding(b);
}

Bitmap Inverted(const Bitmap& b) {
  Bitmap out = b;
  // Inverting sets the padding bits to 1, which WithCleanPadding clears again.
  for (auto& byte : out.bits) byte = static_cast<std::uint8_t>(~byte);
  return WithCleanPadding(out);
}

// A fixed seed to mt19937 gives the same page on every run. rng() % 16 picks the row kind: 0 is a
// full black rule, 1 is one run clipped at the width, 2 to 11 are text strokes, and 12 to 15 are
// white rows.
Bitmap RandomPage(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Bitmap b{width, height, {}};
  b.bits.assign(b.Stride() * height, 0);
  std::mt19937 rng(seed);
  // Pixel x sets bit 7 - x % 8 of byte x / 8, so the first pixel is the top bit.
  auto set = [&](std::uint32_t x, std::uint32_t y) { b.bits[y * b.Stride() + x / 8] |= 0x80 >> (x % 8); };
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t kind = rng() % 16;
    if (kind == 0) {  // a rule across the page
      for (std::uint32_t x = 0; x < width; ++x) set(x, y);
    } else if (kind == 1) {  // one long black run somewhere
      std::uint32_t x0 = rng() % width, len = rng() % (width + 1);
      for (std::uint32_t x = x0; x < width && x < x0 + len; ++x) set(x, y);
    } else if (kind < 12) {  // text: short strokes, often continuing the row above
      std::uint32_t x = rng() % 40;
      while (x < width) {
        std::uint32_t len = 1 + rng() % 6;
        for (std::uint32_t i = 0; i < len && x + i < width; ++i) set(x + i, y);
        x += len + 1 + rng() % 12;
      }
      if (y > 0 && rng() % 2)
        for (std::size_t i = 0; i < b.Stride(); ++i)
          b.bits[y * b.Stride() + i] = static_cast<std::uint8_t>(b.bits[(y - 1) * b.Stride() + i] ^ (rng() % 8 == 0 ? 1 << (rng() % 8) : 0));
    }  // else: a white row
  }
  return WithCleanPadding(b);
}

std::vector<FaxParams> AllModes(std::uint32_t columns, std::uint32_t rows) {
  // Three K values times 8 flag combinations make 24 sets. Bit 0 of the counter is EndOfLine, bit
  // 1 is byte align and bit 2 is EndOfBlock.
  std::vector<FaxParams> modes;
  for (int K : {-1, 0, 1})
    for (int bits = 0; bits < 8; ++bits) {
      FaxParams p;
      p.K = K;
      p.end_of_line = bits & 1;
      p.byte_align = bits & 2;
      p.end_of_block = bits & 4;
      p.columns = columns;
      p.rows = rows;
      p.black_is_1 = true;
      modes.push_back(p);
    }
  return modes;
}

// Bits fill each byte from the top bit, and a partial last byte keeps 0 below. For example, "1000
// 0011" becomes 0x83.
Bytes BitsToBytes(const std::string& bits) {
  Bytes out;
  int n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

namespace {

// Hands a byte vector to a codec's source in pieces of a fixed size.
class PieceFeeder {
 public:
  // Only a reference to data is kept, so the caller's vector must outlive the feeder.
  PieceFeeder(const Bytes& data, std::size_t piece) : data_(data), piece_(piece) {}
  bool Done() const { return offset_ >= data_.size(); }
  // Each piece is min(piece, remaining) bytes; for example, 100 bytes in pieces of 51 give 51 and
  // then 49. The copy replaces the previous piece, so Next is called only after the codec has
  // answered 1.
  void Next(QKCCITTCodec& codec) {
    const std::size_t n = std::min(piece_, data_.size() - offset_);
    const auto begin = data_.begin() + static_cast<std::ptrdiff_t>(offset_);
    piece_bytes_.assign(begin, begin + static_cast<std::ptrdiff_t>(n));
    offset_ += n;
    codec.SetSrcBuffer(piece_bytes_.data(), static_cast<std::uint32_t>(n));
  }

 private:
  const Bytes& data_;
  std::size_t piece_;
  std::size_t offset_ = 0;
  Bytes piece_bytes_;  // a copy, so that reading past a piece is caught
};

// Maps the PDF booleans to codec flags; K is set separately through SetPDFnK.
std::uint32_t FilterFlags(const FaxParams& p) {
  return (p.end_of_line ? kCcittEndOfLine : 0) | (p.byte_align ? kCcittEncodedAlign8 : 0) |
         (p.end_of_block ? kCcittEndOfBlock : 0);
}

}  // namespace

// The flags, SetSize and PreDecode come before any buffer is set. The source is given before the
// destination. The guard caps the loop at 50 million answers, so a codec that never stops fails
// instead of hanging.
DecodeRun DecodePieces(const Bytes& data, const FaxParams& p, std::size_t piece, std::size_t dst_size,
                       std::uint32_t extra_flags) {
  QKCCITTCodec codec;
  codec.SetFlags(kCcittDecodedPad8 | kCcittNoEolSearch | FilterFlags(p) | (p.black_is_1 ? kCcittBlackIs1 : 0) | extra_flags,
                 0xFFFFFFFFu);
  codec.SetPDFnK(p.K);
  EXPECT_EQ(codec.SetSize(p.columns, p.rows), 0x02050000u);
  EXPECT_EQ(codec.PreDecode(), 0x02050000u);
  DecodeRun run;
  Bytes dst(dst_size);
  PieceFeeder source(data, piece);
  source.Next(codec);
  codec.SetDstBuffer(dst.data(), static_cast<std::uint32_t>(dst.size()));
  // Appends the bytes written into the current destination, then hands the same buffer back as
  // empty.
  auto take_output = [&]() {
    const std::size_t used = codec.GetEncPosWritten();
    run.output.insert(run.output.end(), dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(used));
    codec.SetDstBuffer(dst.data(), static_cast<std::uint32_t>(dst.size()));
  };
  for (int guard = 0; guard < 50'000'000; ++guard) {
    const std::uint32_t answer = codec.Decode();
    run.last_answer = answer;
    if (answer == 0) {
      ++run.rows_returned;
      take_output();
    } else if (answer == 1) {
      // Running out of source while the codec wants more ends the run; this is how sets without
      // EndOfBlock finish.
      if (source.Done()) break;
      source.Next(codec);
    } else if (answer == 2) {
      take_output();
    } else {
      EXPECT_EQ(answer, 3u);
      break;
    }
  }
  // Collects whatever was written after the last answer that emptied the destination.
  take_output();
  return run;
}

// Encoding sets no BlackIs1 and no NoEolSearch, so the input rows are white = 1.
Bytes EncodePieces(const Bytes& rows, const FaxParams& p, std::size_t piece, std::size_t dst_size,
                   std::uint32_t extra_flags) {
  QKCCITTCodec codec;
  codec.SetFlags(kCcittDecodedPad8 | FilterFlags(p) | extra_flags, 0xFFFFFFFFu);
  codec.SetPDFnK(p.K);
  EXPECT_EQ(codec.SetSize(p.columns, p.rows), 0x02050000u);
  EXPECT_EQ(codec.PreEncode(), 0x02050000u);
  Bytes out, dst(dst_size);
  PieceFeeder source(rows, piece);
  source.Next(codec);
  codec.SetDstBuffer(dst.data(), static_cast<std::uint32_t>(dst.size()));
  for (int guard = 0; guard < 50'000'000; ++guard) {
    const std::uint32_t answer = codec.Encode();
    if (answer == 1) {
      // The row count should end encoding once all rows are given, so a request for more is a
      // failure.
      if (source.Done()) {
        ADD_FAILURE() << "encoder wants more rows than given";
        break;
      }
      source.Next(codec);
    } else if (answer == 2) {
      // Answer 2 means the destination is full, so all dst_size bytes are taken; for example, a
      // 3-byte destination yields 3 bytes each time.
      out.insert(out.end(), dst.begin(), dst.end());
      codec.SetDstBuffer(dst.data(), static_cast<std::uint32_t>(dst.size()));
    } else {
      EXPECT_EQ(answer, 0u);
      break;
    }
  }
  // After answer 0, only the written part of the last destination is appended.
  out.insert(out.end(), dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(codec.GetEncPosWritten()));
  return out;
}

namespace {

struct TempTiff {
  std::string path;
  // mkstemp creates a unique file. Its descriptor is closed so that libtiff can open the file by
  // path, and the destructor removes it.
  TempTiff() {
    char name[] = "/tmp/ccitt-test-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~TempTiff() { std::remove(path.c_str()); }
};

// Compression, T4/T6 options and libtiff's fax mode for a parameter set.
void SetFaxTags(TIFF* tif, const FaxParams& p, bool writing, std::uint32_t rows) {
  // Geometry and the single strip are written only when creating the file. MINISWHITE makes 1 bits
  // black. K < 0 maps to Group 4, K = 0 byte-aligned without EOLs maps to CCITTRLE, and everything
  // else maps to Group 3 with 2-D and fill-bit options.
  if (writing) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.columns);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (p.K < 0) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else if (!p.end_of_line && p.byte_align && p.K == 0) {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    } else {
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
      std::uint32_t options = (p.K > 0 ? GROUP3OPT_2DENCODING : 0) | (p.byte_align ? GROUP3OPT_FILLBITS : 0);
      TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
    }
  }
  // FAXMODE is a libtiff pseudo-tag that is not stored in the file, so it is set when writing and
  // again after reopening. The CCITTRLE case replaces the mode entirely.
  int mode = FAXMODE_CLASSIC;
  if (!p.end_of_block) mode |= FAXMODE_NORTC;
  if (p.K >= 0 && !p.end_of_line) mode |= FAXMODE_NOEOL;
  if (p.K == 0 && !p.end_of_line && p.byte_align) mode = FAXMODE_BYTEALIGN | FAXMODE_NORTC | FAXMODE_NOEOL;
  TIFFSetField(tif, TIFFTAG_FAXMODE, mode);
}

}  // namespace

// Of the 24 AllModes sets, this accepts 12: 2 with K = -1, 6 with K = 0 and 4 with K = 1.
bool LibtiffSupports(const FaxParams& p) {
  if (p.K < 0) return !p.byte_align && !p.end_of_line;  // plain T.6
  if (p.K > 0) return p.end_of_line;                     // T.4 2-D needs EOLs and tag bits
  return p.end_of_line || p.byte_align;  // EOL-less unaligned MH has no TIFF form
}

// Our code is written as the raw data of one strip, the file is reopened with the same fax mode,
// and libtiff decodes it. The decoded strip must be exactly stride × rows bytes.
Bitmap LibtiffDecode(const Bytes& strip, const FaxParams& p) {
  TempTiff file;
  Bitmap image{p.columns, p.rows, {}};
  TIFF* out = TIFFOpen(file.path.c_str(), "w");
  EXPECT_NE(out, nullptr);
  if (!out) return image;
  SetFaxTags(out, p, true, p.rows);
  // TIFFWriteRawStrip takes a non-const pointer, hence the const_cast.
  TIFFWriteRawStrip(out, 0, const_cast<std::uint8_t*>(strip.data()), static_cast<tmsize_t>(strip.size()));
  TIFFClose(out);

  TIFF* in = TIFFOpen(file.path.c_str(), "r");
  EXPECT_NE(in, nullptr);
  if (!in) return image;
  SetFaxTags(in, p, false, p.rows);
  image.bits.assign(image.Stride() * p.rows, 0);
  tmsize_t got = TIFFReadEncodedStrip(in, 0, image.bits.data(), static_cast<tmsize_t>(image.bits.size()));
  EXPECT_EQ(got, static_cast<tmsize_t>(image.bits.size())) << p.Name();
  TIFFClose(in);
  return WithCleanPadding(image);
}

Bytes LibtiffEncode(const Bitmap& image, const FaxParams& p) {
  TempTiff file;
  TIFF* out = TIFFOpen(file.path.c_str(), "w");
  EXPECT_NE(out, nullptr);
  if (!out) return {};
  SetFaxTags(out, p, true, image.height);
  // A copy is handed to libtiff so that the const bitmap is not passed as writable data.
  Bytes copy = image.bits;
  TIFFWriteEncodedStrip(out, 0, copy.data(), static_cast<tmsize_t>(copy.size()));
  TIFFClose(out);
  TIFF* in = TIFFOpen(file.path.c_str(), "r");
  EXPECT_NE(in, nullptr);
  if (!in) return {};
  // The raw strip is read back at the size libtiff reports; a negative read result leaves it
  // empty.
  Bytes raw(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
  tmsize_t got = TIFFReadRawStrip(in, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  raw.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  TIFFClose(in);
  return raw;
}

}  // namespace ccitt_test
