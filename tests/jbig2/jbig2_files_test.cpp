// The files of the shared suite (other encoders' output) by the region
// kinds they use: each decodes to bitmap.pbm as a whole file, byte by byte, and (where it
// is sequential) as an embedded stream through JBIG2Decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "jbig2/segment.h"
#include "jbig2_test_support.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "test_data.h"

namespace {

using jbig2test::Bitmap;
using jbig2test::Bytes;

// Every file named in these four lists is expected to decode to the same bitmap.pbm page, so a
// file added here must draw exactly that page or WholeFilesDecodeToTheReferencePage fails.
const char* const kGenericRegionFiles[] = {
    "bitmap.jbig2",
    "bitmap-template1.jbig2",
    "bitmap-template1-tpgdon.jbig2",
    "bitmap-template2.jbig2",
    "bitmap-template2-tpgdon.jbig2",
    "bitmap-template2-customat.jbig2",
    "bitmap-template2-customat-tpgdon.jbig2",
    "bitmap-template3-tpgdon.jbig2",
    "bitmap-template3-customat-tpgdon.jbig2",
    "bitmap-tpgdon.jbig2",
    "bitmap-customat-tpgdon.jbig2",
    "bitmap-mmr.jbig2",
    "bitmap-stripe.jbig2",
    "bitmap-stripe-last-implicit.jbig2",
    "bitmap-initially-unknown-size.jbig2",
    "bitmap-p32-eof.jbig2",
    "bitmap-randomaccess.jbig2",
    "bitmap-trailing-7fff-stripped.jbig2",
    "bitmap-trailing-7fff-stripped-harder.jbig2",
    "bitmap-composite-and-xnor.jbig2",
};

const char* const kRefinementFiles[] = {
    "bitmap-refine.jbig2",
    "bitmap-refine-customat.jbig2",
    "bitmap-refine-lossless.jbig2",
    "bitmap-refine-page.jbig2",
    "bitmap-refine-page-subrect.jbig2",
    "bitmap-refine-refine.jbig2",
    "bitmap-composite-and-xnor-refine.jbig2",
    "bitmap-composite-or-xor-replace-refine.jbig2",
    "bitmap-trailing-7fff-stripped-harder-refine.jbig2",
};

const char* const kHalftoneFiles[] = {
    "bitmap-halftone.jbig2",
    "bitmap-halftone-10bpp.jbig2",
    "bitmap-halftone-10bpp-mmr.jbig2",
    "bitmap-halftone-composite.jbig2",
    "bitmap-halftone-global.jbig2",
    "bitmap-halftone-skip-dummy.jbig2",
    "bitmap-halftone-skip-grid.jbig2",
    "bitmap-halftone-template2.jbig2",
    "bitmap-halftone-template3.jbig2",
    "bitmap-composite-and-xnor-halftone.jbig2",
};

const char* const kSymbolTextFiles[] = {
    "bitmap-composite-and-xnor-text.jbig2",
    "bitmap-composite-or-xor-replace-text.jbig2",
    "bitmap-symbol-context-reuse-huffman-refagg.jbig2",
    "bitmap-symbol-empty.jbig2",
    "bitmap-symbol-global.jbig2",
    "bitmap-symbol-manyrefs.jbig2",
    "bitmap-symbol-negative-sbdsoffset.jbig2",
    "bitmap-symbol-symbolrefine-textrefine-export.jbig2",
    "bitmap-symbol-symbolrefineone-customat.jbig2",
    "bitmap-symbol-symbolrefineone.jbig2",
    "bitmap-symbol-symbolrefineseveral.jbig2",
    "bitmap-symbol-symhuff-texthuffB10B13.jbig2",
    "bitmap-symbol-symhuffB5B3-texthuffB7B9B12.jbig2",
    "bitmap-symbol-symhuffcustom-texthuffcustom.jbig2",
    "bitmap-symbol-symhuffrefine-textrefine-export.jbig2",
    "bitmap-symbol-symhuffrefine-textrefine.jbig2",
    "bitmap-symbol-symhuffuncompressed-texthuff.jbig2",
    "bitmap-symbol-textbottomlefttranspose.jbig2",
    "bitmap-symbol-textbottomright.jbig2",
    "bitmap-symbol-textcomposite.jbig2",
    "bitmap-symbol-texthuff-runcodes32-34.jbig2",
    "bitmap-symbol-texthuffrefine.jbig2",
    "bitmap-symbol-texthuffrefineB15.jbig2",
    "bitmap-symbol-texthuffrefinecustompos-global.jbig2",
    "bitmap-symbol-texthuffrefinecustomsize.jbig2",
    "bitmap-symbol-textrefine-negative-delta-width.jbig2",
    "bitmap-symbol-texttopright.jbig2",
    "bitmap-symbol-texttoprighttranspose.jbig2",
    "bitmap-symbol-texttranspose.jbig2",
    "bitmap-symbol.jbig2",
};

// The four lists are joined in their declared order; a name listed twice is simply decoded twice.
std::vector<const char*> AllFiles() {
  std::vector<const char*> names;
  names.insert(names.end(), std::begin(kGenericRegionFiles), std::end(kGenericRegionFiles));
  names.insert(names.end(), std::begin(kRefinementFiles), std::end(kRefinementFiles));
  names.insert(names.end(), std::begin(kHalftoneFiles), std::end(kHalftoneFiles));
  names.insert(names.end(), std::begin(kSymbolTextFiles), std::end(kSymbolTextFiles));
  return names;
}

// PBM P4 rows are already packed MSB-first with 1 = black, the same layout as Bitmap, so the
// decoded pages compare directly against this.
Bitmap ExpectedPage() { return jbig2test::ReadPbm(testsupport::SharedTestData() / "jbig2" / "bitmap.pbm"); }

// Each file is pumped whole and then 1 and 7 bytes at a time, so headers and segment data arrive
// split at many points. Every pass must pass PreDecode and DecodePage and report exactly one page.
TEST(Jbig2Files, WholeFilesDecodeToTheReferencePage) {
  REQUIRE_SHARED_TESTDATA();
  const Bitmap expected = ExpectedPage();
  for (const char* name : AllFiles()) {
    const Bytes file = testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / name);
    // A piece of 7 rarely divides the file size, so the last piece is short: a 100-byte file goes
    // in as 14 pieces of 7 and one of 2.
    for (std::size_t piece : {file.size(), std::size_t{1}, std::size_t{7}}) {
      const jbig2test::PageResult r = jbig2test::DecodeStream(file, piece);
      EXPECT_EQ(r.predecode, 0) << name << " pieces of " << piece;
      EXPECT_EQ(r.pages, 1u) << name;
      EXPECT_EQ(r.decode, 0) << name << " pieces of " << piece;
      EXPECT_TRUE(r.page == expected) << name << " pieces of " << piece;
    }
  }
}

// The three-page example stream: its third page repeats a 37 x 8 area of
// the second one at (4, 1).
TEST(Jbig2Files, AnnexHStreamGivesItsThreePages) {
  REQUIRE_SHARED_TESTDATA();
  const Bytes file = testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / "annex-h.jbig2");
  // Only the whole file and single bytes are tried here.
  for (std::size_t piece : {file.size(), std::size_t{1}}) {
    jbig2test::PageResult pages[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
      // Each call builds a fresh codec, so every page is decoded from the whole stream, not from
      // state left by an earlier page.
      pages[i] = jbig2test::DecodeStream(file, piece, 0, i);
      EXPECT_EQ(pages[i].pages, 3u);
      EXPECT_EQ(pages[i].decode, 0) << "page " << i + 1 << " pieces of " << piece;
    }
    EXPECT_EQ(pages[0].page.width, 64u);
    EXPECT_EQ(pages[0].page.height, 56u);
    EXPECT_EQ(pages[1].page.width, 64u);
    EXPECT_EQ(pages[1].page.height, 56u);
    const Bitmap& third = pages[2].page;
    // ASSERT rather than EXPECT, because the copy loop below indexes third.rows by these sizes.
    ASSERT_EQ(third.width, 37u);
    ASSERT_EQ(third.height, 8u);
    // The second page must hold some black, or the copy check below would pass on two blank pages.
    EXPECT_NE(std::count(pages[1].page.rows.begin(), pages[1].page.rows.end(), 0), 
              static_cast<std::ptrdiff_t>(pages[1].page.rows.size()));
    // Bytes per packed row: a width of 64 gives 8 and a width of 37 gives 5.
    const std::uint32_t second_packed = (pages[1].page.width + 7) / 8, third_packed = (third.width + 7) / 8;
    // MSB-first lookup: for x = 12 it reads byte 1 and shifts right by 7 - 4 = 3.
    auto pixel = [](const Bytes& rows, std::uint32_t packed, std::uint32_t x, std::uint32_t y) {
      return (rows[y * packed + x / 8] >> (7 - x % 8)) & 1;
    };
    for (std::uint32_t y = 0; y < third.height; ++y)
      for (std::uint32_t x = 0; x < third.width; ++x)
        ASSERT_EQ(pixel(third.rows, third_packed, x, y), pixel(pages[1].page.rows, second_packed, x + 4, y + 1))
            << x << "," << y << " pieces of " << piece;
  }
}

// JBIG2Decode's rows (0 = black on the PDF side) as packed rows with
// 1 = black and the bits right of the width clear.
Bytes BlackIs1Rows(DSizedMemoryBlock& out, std::uint32_t width) {
  // Each byte is inverted, and the last byte of each row is masked. With width 37 the packed row
  // is 5 bytes and the shift is (8 - 5) % 8 = 3, so the mask 0xF8 keeps 5 pixels. A width that is
  // a multiple of 8 gives a shift of 0 and keeps the whole byte. The rows are assumed to have no
  // padding, which the callers' size checks confirm.
  Bytes rows(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
  const std::uint32_t packed = (width + 7) / 8;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = static_cast<std::uint8_t>(~rows[i]);
    if (i % packed == packed - 1) rows[i] &= static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  }
  return rows;
}

// A sequential file split as a PDF holds it: the segments of no page (the
// JBIG2Globals stream) and the page's segments, both without file header.
void SplitGlobals(const Bytes& file, Bytes& globals, Bytes& page) {
  // Bit 1 (value 2) of the flags byte set means no page-count field, so the header is 8 id bytes
  // plus flags (9 bytes); otherwise 4 page-count bytes follow (13 bytes).
  std::size_t at = (file[8] & 2) ? 9 : 13;
  while (at < file.size()) {
    Jbig2Segment segment;
    // ParseHeader answers the header length, or 0 when it cannot parse. The ASSERT then leaves
    // this function, with the outputs holding what was split so far.
    const std::size_t header = segment.ParseHeader(file.data() + at, file.size() - at);
    ASSERT_NE(header, 0u);
    // The end is clamped to the file size, so a segment that declares more data than is left ends
    // the walk at the file end.
    const std::size_t end = std::min(file.size(), at + header + segment.data_length);
    // Segments with page association 0 belong to no page and go to the globals stream; all others
    // go to the page stream.
    Bytes& to = segment.page_association == 0 ? globals : page;
    to.insert(to.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(end));
    at = end;
  }
}

TEST(Jbig2Files, GlobalSegmentsServeThePageThroughJbig2Decode) {
  REQUIRE_SHARED_TESTDATA();
  const Bitmap expected = ExpectedPage();
  for (const char* name : {"bitmap-symbol-global.jbig2", "bitmap-symbol-texthuffrefinecustompos-global.jbig2",
                           "bitmap-halftone-global.jbig2"}) {
    Bytes globals, page;
    SplitGlobals(testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / name), globals, page);
    // Without global segments this test would not exercise the globals reader at all.
    ASSERT_FALSE(globals.empty()) << name;
    QKMemoryReader in(page.data(), page.size());
    QKMemoryReader globals_in(globals.data(), globals.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(JBIG2Decode(&out, &in, 0, static_cast<std::int64_t>(page.size()), &globals_in, 0,
                          static_cast<std::int64_t>(globals.size()), width, height, 0),
              0)
        << name;
    // Equal sizes also mean the output rows carry no padding beyond the packed width, which
    // BlackIs1Rows relies on.
    ASSERT_EQ(static_cast<std::size_t>(out.GetSize()), expected.rows.size()) << name;
    EXPECT_TRUE(BlackIs1Rows(out, width) == expected.rows) << name;
  }
}

TEST(Jbig2Files, EmbeddedStreamsDecodeThroughJbig2Decode) {
  REQUIRE_SHARED_TESTDATA();
  const Bitmap expected = ExpectedPage();
  for (const char* name : AllFiles()) {
    const Bytes file = testsupport::ReadFile(testsupport::SharedTestData() / "jbig2" / name);
    // Bit 0 of the flags byte is set for sequential organisation; the only other layout is
    // random-access, which is skipped here.
    if (!(file[8] & 1)) continue;  // random-access: no embedded form
    const std::size_t header = (file[8] & 2) ? 9 : 13;
    // The stream sits at an offset inside a larger input.
    Bytes input(5, 0xEE);
    // Only the file header is dropped; segments start right after the five filler bytes.
    input.insert(input.end(), file.begin() + static_cast<std::ptrdiff_t>(header), file.end());
    QKMemoryReader in(input.data(), input.size());
    DSizedMemoryBlock out;
    out.Create(0, 0);
    std::uint32_t width = 0, height = 0;
    // The offset of 5 and the length of size - 5 must skip the 0xEE filler; starting at offset 0
    // would read the filler as the first segment number.
    ASSERT_EQ(JBIG2Decode(&out, &in, 5, static_cast<std::int64_t>(input.size() - 5), nullptr, 0, 0, width, height, 0),
              0)
        << name;
    // JBIG2Decode reports the page size through these outputs, and BlackIs1Rows needs the width.
    ASSERT_EQ(width, expected.width) << name;
    ASSERT_EQ(height, expected.height) << name;
    ASSERT_EQ(static_cast<std::size_t>(out.GetSize()), expected.rows.size()) << name;
    EXPECT_TRUE(BlackIs1Rows(out, width) == expected.rows) << name;
  }
}

}  // namespace
