// QKCCITTCodec decoding: real fax blocks from libtiff, every split of the
// input, 1-byte destinations, row mode, and the corner cases of T.4/T.6.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "ccitt_test_support.h"
#include "pdfcodecs/fax/ccitt_codec.h"
#include "test_data.h"

using namespace ccitt_test;

namespace {

FaxParams ReadParams(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::map<std::string, int> v;
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
  }
  FaxParams p;
  p.K = v["K"];
  p.end_of_line = v["EndOfLine"] != 0;
  p.byte_align = v["EncodedByteAlign"] != 0;
  p.columns = static_cast<std::uint32_t>(v["Columns"]);
  p.rows = static_cast<std::uint32_t>(v["Rows"]);
  p.black_is_1 = v["BlackIs1"] != 0;
  return p;
}

const char* const kSharedBlocks[] = {"bitmap-g4", "bitmap-g3-1d", "bitmap-g3-1d-fill", "bitmap-g3-2d",
                                     "bitmap-g3-2d-fill"};

Bitmap AsBitmap(const Bytes& rows, std::uint32_t width) {
  Bitmap b{width, 0, rows};
  b.height = static_cast<std::uint32_t>(rows.size() / b.Stride());
  return WithCleanPadding(b);
}

// Bit-exact string of bits to bytes, e.g. "1000 0011" (spaces ignored),
// padded with 0 bits.
[[maybe_unused]] Bytes BitsToBytes(const std::string& bits) {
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

}  // namespace

TEST(CcittDecoder, SharedLibtiffBlocksDecodeToTheirBitmapsFromAnySplit) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "ccitt";
  for (const char* name : kSharedBlocks) {
    SCOPED_TRACE(name);
    const FaxParams p = ReadParams(dir / (std::string(name) + ".params"));
    const Bytes data = testsupport::ReadFile(dir / (std::string(name) + ".fax"));
    const Bitmap pbm = WithCleanPadding(ReadPbm(dir / (std::string(name) + ".pbm")));
    const DecodeRun whole = DecodePieces(data, p, data.size(), 16384);
    const Bitmap ours = AsBitmap(whole.output, p.columns);
    // libtiff's decoder reads these blocks as the complement of the .pbm
    // (their first row is coded as one black run), and so do we.
    const Bitmap libtiff = LibtiffDecode(data, p);
    EXPECT_EQ(ours, libtiff) << FirstDifference(ours, libtiff);
    EXPECT_EQ(ours, Inverted(pbm)) << FirstDifference(ours, Inverted(pbm));
    for (std::size_t piece : {1, 2, 3, 5, 7, 64, 333}) {
      EXPECT_EQ(DecodePieces(data, p, piece, 16384).output, whole.output) << "piece " << piece;
    }
    EXPECT_EQ(DecodePieces(data, p, 1, 1).output, whole.output) << "1-byte pieces, 1-byte destination";
    EXPECT_EQ(DecodePieces(data, p, data.size(), 1).output, whole.output) << "1-byte destination";
  }
}
