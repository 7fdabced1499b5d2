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

// Reads name=value lines into a map. Lines without '=' are skipped, and a missing key reads as 0
// through operator[]. stoi throws on a value that is not a number.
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

// Each name has .params, .fax and .pbm files in the shared ccitt directory.
const char* const kSharedBlocks[] = {"bitmap-g4", "bitmap-g3-1d", "bitmap-g3-1d-fill", "bitmap-g3-2d",
                                     "bitmap-g3-2d-fill"};


}  // namespace

TEST(CcittDecoder, SharedLibtiffBlocksDecodeToTheirBitmapsFromAnySplit) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "ccitt";
  for (const char* name : kSharedBlocks) {
    SCOPED_TRACE(name);
    const FaxParams p = ReadParams(dir / (std::string(name) + ".params"));
    const Bytes data = testsupport::ReadFile(dir / (std::string(name) + ".fax"));
    const Bitmap pbm = WithCleanPadding(ReadPbm(dir / (std::string(name) + ".pbm")));
    // The whole block, decoded in one piece into a 16384-byte destination, is the reference for
    // every split below.
    const DecodeRun whole = DecodePieces(data, p, data.size(), 16384);
    const Bitmap ours = RowsAsBitmap(whole.output, p.columns);
    // libtiff's decoder reads these blocks as the complement of the .pbm
    // (their first row is coded as one black run), and so do we.
    const Bitmap libtiff = LibtiffDecode(data, p);
    EXPECT_EQ(ours, libtiff) << FirstDifference(ours, libtiff);
    EXPECT_EQ(ours, Inverted(pbm)) << FirstDifference(ours, Inverted(pbm));
    // Source pieces of these sizes, then 1-byte source pieces with 1-byte destinations, must give
    // byte-identical output.
    for (std::size_t piece : {1, 2, 3, 5, 7, 64, 333}) {
      EXPECT_EQ(DecodePieces(data, p, piece, 16384).output, whole.output) << "piece " << piece;
    }
    EXPECT_EQ(DecodePieces(data, p, 1, 1).output, whole.output) << "1-byte pieces, 1-byte destination";
    EXPECT_EQ(DecodePieces(data, p, data.size(), 1).output, whole.output) << "1-byte destination";
  }
}

// Each case writes its code as 0 and 1 characters, and last_answer is 3 in the cases ending at
// EOFB or RTC and 1 in the rest. For example, white 3 is 1000 and black 5 is 0011, so the row is
// 111 00000, which is 0xE0, or 0x1F with black as 1.
TEST(CcittDecoder, CornerCases) {
  struct Case {
    const char* what;
    int K;
    std::uint32_t width;
    std::uint32_t extra_flags;
    std::string bits;
    Bytes expected;
    std::uint32_t last_answer;
  };
  // This is the T.4 EOL, eleven zeros and a one. Six in a row form RTC.
  const std::string eol = "000000000001 ";
  const std::string eol6 = eol + eol + eol + eol + eol + eol;
  const Case cases[] = {
      {"white 3 black 5, white as 1 bits", 0, 8, 0, "1000 0011", {0xE0}, 1},
      {"the same with BlackIs1", 0, 8, kCcittBlackIs1, "1000 0011", {0x1F}, 1},
      {"a row longer than the width is cut; the next code starts a row", 0, 8, 0, "1000 000101 10011", {0xE0, 0xFF}, 1},
      {"an EOL inside a row closes it to the width", 0, 16, 0, ("1000 " + eol + "101010"), {0xE0, 0x00, 0xFF, 0xFF}, 1},
      {"an invalid code is skipped", 0, 8, 0, "0000000100111 10011", {0xFF}, 1},
      {"G4 ends at EOFB", -1, 8, 0, ("1 1 " + eol + eol + "1"), {0xFF, 0xFF}, 3},
      {"G4 EOFB alone", -1, 8, 0, (eol + eol), {}, 3},
      {"K=0 RTC ends the block at its fifth EOL", 0, 8, 0, ("10011 " + eol6), {0xFF}, 3},
      {"K>0: EOL before the first row, tag 1, 1-D row", 1, 8, 0, ("0000" + eol + "1 10011 " + eol + "0 1"), {0xFF, 0xFF}, 1},
      {"K>0 RTC with tag bits", 1, 8, 0, ("1 10011 " + eol + "1" + eol + "1" + eol + "1" + eol + "1" + eol + "1"), {0xFF}, 3},
      {"width 10 padded to bytes", 0, 10, 0, "00111 00111", {0xFF, 0xC0, 0xFF, 0xC0}, 1},
      {"width 10 padded to 32 bits", 0, 10, kCcittDecodedPad32, "00111 00111", {0xFF, 0xC0, 0, 0, 0xFF, 0xC0, 0, 0}, 1},
      {"width 20 padded to 16 bits", 0, 20, kCcittDecodedPad16, "0001000 0001000",
       {0xFF, 0xFF, 0xF0, 0, 0xFF, 0xFF, 0xF0, 0}, 1},
      {"rows coded on 16-bit boundaries", 0, 8, kCcittEncodedAlign16, "1000 0011 00000000 10011", {0xE0, 0xFF}, 1},
      {"rows coded on 32-bit boundaries", 0, 8, kCcittEncodedAlign32, "1000 0011 00000000 00000000 00000000 10011",
       {0xE0, 0xFF}, 1},
      {"G4 horizontal and vertical, then pass and V0", -1, 8, 0, "001 0111 11 000010 1  0001 1 1", {0xCC, 0xFC}, 1},
      {"G4 pass reaching the width closes the row", -1, 8, 0, "001 1000 0011  0001", {0xE0, 0xFF}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaxParams p;
    p.K = c.K;
    p.columns = c.width;
    const Bytes data = BitsToBytes(c.bits);
    const DecodeRun whole = DecodePieces(data, p, data.size(), 4096, c.extra_flags);
    EXPECT_EQ(whole.output, c.expected);
    EXPECT_EQ(whole.last_answer, c.last_answer);
    // Every source split short of the whole, each with a 1-byte destination.
    for (std::size_t piece = 1; piece < data.size(); ++piece)
      EXPECT_EQ(DecodePieces(data, p, piece, 1, c.extra_flags).output, c.expected) << "pieces of " << piece;
  }
}

TEST(CcittDecoder, RowModeReturnsAfterEveryRowWithoutPadding) {
  // The flags the JBIG2 decoder uses for MMR: row mode, K < 0, no EOL
  // search, BlackIs1; rows of width 10 are 10 bits with nothing after them.
  const Bitmap image = RandomPage(10, 25, 7);
  FaxParams p;
  p.K = -1;
  p.columns = 10;
  p.rows = 25;
  p.black_is_1 = true;
  // The encoder receives the inverted page, and the decoder set to kCcittBlackIs1 must give back
  // the page itself.
  const Bytes code = EncodePieces(Inverted(image).bits, p, image.bits.size(), 4096);
  QKCCITTCodec codec;
  codec.SetFlags(kCcittRowMode | kCcittNoEolSearch | kCcittTwoDimensional | kCcittBlackIs1, 0xFFFFFFFFu);
  // 0x02050000 is the success answer of SetSize and PreDecode. SetUpAnswers shows the failure
  // answer.
  ASSERT_EQ(codec.SetSize(10, 25), 0x02050000u);
  ASSERT_EQ(codec.PreDecode(), 0x02050000u);
  Bytes source = code;
  codec.SetSrcBuffer(source.data(), static_cast<std::uint32_t>(source.size()));
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t row[2] = {0xAA, 0xAA};
    codec.SetDstBuffer(row, 2);
    // In row mode, each Decode returns 0 after one row and writes its 10 bits as 2 bytes.
    ASSERT_EQ(codec.Decode(), 0u) << "row " << y;
    EXPECT_EQ(codec.GetEncPosWritten(), 2u);
    EXPECT_EQ(row[0], image.bits[y * 2]) << y;
    EXPECT_EQ(row[1], image.bits[y * 2 + 1]) << y;
  }
  // Nothing beyond the last row's code was read.
  EXPECT_EQ((codec.GetDecPosReaded() + 7) / 8, code.size());
}

TEST(CcittDecoder, SetUpAnswers) {
  QKCCITTCodec codec;
  struct KCase {
    int K;
    int expected;
  };
  // SetPDFnK keeps only the sign of K, so any positive K reads back as 1 and any negative K as -1.
  for (KCase c : {KCase{4, 1}, KCase{-1, -1}, KCase{0, 0}, KCase{1, 1}, KCase{-7, -1}}) {
    codec.SetPDFnK(c.K);
    EXPECT_EQ(codec.GetPDFnK(), c.expected) << c.K;
  }
  // A width of 0 or past kCcittMaxWidth is refused with 0x82050001, and PreDecode then repeats
  // that answer. kCcittMaxWidth itself is accepted.
  EXPECT_EQ(codec.SetSize(0, 1), 0x82050001u);
  EXPECT_EQ(codec.SetSize(kCcittMaxWidth + 1, 1), 0x82050001u);
  EXPECT_EQ(codec.PreDecode(), 0x82050001u);
  EXPECT_EQ(codec.Decode(), 3u);  // an unusable codec reads nothing
  EXPECT_EQ(codec.SetSize(kCcittMaxWidth, 1), 0x02050000u);
  EXPECT_EQ(codec.PreDecode(), 0x02050000u);

  // An assignment gives the copy its own run lists: both decode alike.
  FaxParams p;
  p.K = -1;
  p.columns = 64;
  p.rows = 6;
  const Bitmap image = RandomPage(64, 6, 9);
  Bytes code = EncodePieces(Inverted(image).bits, p, image.bits.size(), 4096);
  QKCCITTCodec first;
  first.SetPDFnK(-1);
  first.SetFlags(kCcittDecodedPad8 | kCcittBlackIs1 | kCcittNoEolSearch, 0);
  first.SetSize(64, 6);
  first.PreDecode();
  // Only 3 source bytes are given, so this Decode stops early with answer 1 after writing
  // GetEncPosWritten bytes.
  first.SetSrcBuffer(code.data(), 3);
  Bytes a(48);
  first.SetDstBuffer(a.data(), 48);
  EXPECT_EQ(first.Decode(), 1u);
  const std::size_t before = first.GetEncPosWritten();
  QKCCITTCodec second;
  second = first;
  // Each codec resumes from the rest of the code. Its output, appended to the first part, must
  // equal the whole page.
  for (QKCCITTCodec* c : {&first, &second}) {
    Bytes rest(48);
    c->SetDstBuffer(rest.data(), 48);
    c->SetSrcBuffer(code.data() + 3, static_cast<std::uint32_t>(code.size() - 3));
    EXPECT_EQ(c->Decode(), 1u);
    Bytes joined(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(before));
    joined.insert(joined.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(c->GetEncPosWritten()));
    EXPECT_EQ(joined, image.bits);
  }
}

TEST(CcittDecoder, LibtiffEncodedPagesDecodeFromAnySplit) {
  const Bitmap image = RandomPage(1728, 40, 11);
  std::vector<FaxParams> modes;
  // These are the combinations of K, EOL and byte alignment that LibtiffSupports accepts, each
  // used on the same random 1728-column page.
  for (int K : {-1, 0, 1})
    for (int eol = 0; eol < 2; ++eol)
      for (int align = 0; align < 2; ++align) {
        FaxParams p;
        p.K = K;
        p.end_of_line = eol;
        p.byte_align = align;
        p.columns = image.width;
        p.rows = image.height;
        p.black_is_1 = true;
        if (LibtiffSupports(p)) modes.push_back(p);
      }
  for (const FaxParams& p : modes) {
    SCOPED_TRACE(p.Name());
    const Bytes code = LibtiffEncode(image, p);
    const DecodeRun whole = DecodePieces(code, p, code.size(), 16384);
    EXPECT_EQ(RowsAsBitmap(whole.output, p.columns), image) << FirstDifference(RowsAsBitmap(whole.output, p.columns), image);
    // Then 1-byte source pieces go into a 1-byte destination, and 7-byte pieces into a 3-byte
    // destination.
    EXPECT_EQ(DecodePieces(code, p, 1, 1).output, whole.output);
    EXPECT_EQ(DecodePieces(code, p, 7, 3).output, whole.output);
  }
}

TEST(CcittDecoder, FinishBlockRunsToTheEndAndAlignsTheSource) {
  // Two G4 rows, EOFB, then a byte that belongs to the next object.
  const Bytes data = BitsToBytes("1 1 000000000001 000000000001 00 10101010");
  FaxParams p;
  p.K = -1;
  p.columns = 8;
  QKCCITTCodec codec;
  codec.SetFlags(kCcittDecodedPad8 | kCcittNoEolSearch | kCcittRowMode, 0xFFFFFFFFu);
  codec.SetPDFnK(-1);
  codec.SetSize(8, 2);
  codec.PreDecode();
  Bytes source = data, out(8);
  codec.SetSrcBuffer(source.data(), static_cast<std::uint32_t>(source.size()));
  codec.SetDstBuffer(out.data(), 8);
  // The two 1-bit rows and the 24-bit EOFB take 2 + 24 = 26 bits. FinishBlock answers 3, with the
  // state at the end of a 2-D block.
  EXPECT_EQ(codec.FinishBlock(1), 3u);
  EXPECT_EQ(codec.GetDecPosReaded(), 32u);  // 26 bits, moved to the next byte
  EXPECT_EQ(codec.GetState(), kCcittEndOfBlock2D);
}
