// Helpers for the CCITT tests: driving the codec over pieces of any size,
// bitmaps, PBM files, and libtiff as the independent fax coder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace ccitt_test {

using Bytes = std::vector<std::uint8_t>;

// A PDF CCITTFaxDecode parameter set.
struct FaxParams {
  int K = 0;
  bool end_of_line = false;
  bool byte_align = false;
  bool end_of_block = false;
  bool black_is_1 = false;
  std::uint32_t columns = 1728;
  std::uint32_t rows = 0;
  std::string Name() const;
};

// Rows packed 8 pixels a byte, first pixel in the top bit, padded to bytes,
// 1 = black.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes bits;
  std::size_t Stride() const { return (width + 7) / 8; }
  bool operator==(const Bitmap&) const = default;
};
// Size and a digest, for failure messages.
void PrintTo(const Bitmap& b, std::ostream* os);
// Where two bitmaps first differ, for failure messages.
std::string FirstDifference(const Bitmap& a, const Bitmap& b);

Bitmap ReadPbm(const std::filesystem::path& path);
// Decoded rows of a width as a bitmap with clean padding.
Bitmap RowsAsBitmap(const Bytes& rows, std::uint32_t width);
// Clears the bits right of the width in every row.
Bitmap WithCleanPadding(Bitmap b);
Bitmap Inverted(const Bitmap& b);  // pixels flipped, padding kept clean
// Text-like random content: short black strokes on white, some full black
// rows and long runs, from a fixed seed.
Bitmap RandomPage(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// Every combination of K (-1, 0, 1), EndOfLine, EncodedByteAlign and
// EndOfBlock, with BlackIs1.
std::vector<FaxParams> AllModes(std::uint32_t columns, std::uint32_t rows);
// A string of 0 and 1 (anything else ignored) as bytes, padded with 0 bits.
Bytes BitsToBytes(const std::string& bits);

struct DecodeRun {
  Bytes output;
  std::uint32_t last_answer = 0;
  std::uint32_t rows_returned = 0;  // row mode: answers 0
};

// Drives QKCCITTCodec::Decode with the filter functions' flags (plus
// extra_flags) over source pieces of piece bytes and destinations of
// dst_size bytes. Stops at answer 3 or when the data is used up.
DecodeRun DecodePieces(const Bytes& data, const FaxParams& p, std::size_t piece, std::size_t dst_size,
                       std::uint32_t extra_flags = 0);
// Encodes rows (white = 1 bits as Compress_CCITT takes them) the same way.
Bytes EncodePieces(const Bytes& rows, const FaxParams& p, std::size_t piece, std::size_t dst_size,
                   std::uint32_t extra_flags = 0);

// libtiff's fax coder, through a TIFF file with the matching compression
// tags. Returns false when libtiff cannot express the parameter set.
bool LibtiffSupports(const FaxParams& p);
// Decodes our strip with libtiff; rows 1 = black.
Bitmap LibtiffDecode(const Bytes& strip, const FaxParams& p);
// Encodes a bitmap (1 = black) with libtiff; the raw strip.
Bytes LibtiffEncode(const Bitmap& image, const FaxParams& p);

}  // namespace ccitt_test
