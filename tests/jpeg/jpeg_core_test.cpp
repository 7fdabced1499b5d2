/*
 * Drives JPEG_Core through the MemoryCore harness and checks its bytes against libjpeg or against
 * reference files. Decodes are run whole, with the input fed in small pieces, and row by row. A
 * single object is made to switch between its 8-bit and 12-bit builds as frame headers change.
 * Encoding is checked for its 4096-byte writes, its baseline frame and a round trip. Abbreviated
 * streams are checked with tables first, then image data, including data whose tables were read by
 * the other build. A copy made mid-decode is checked against the original.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <utility>

#include "libjpeg_reference.h"
#include "memory_core.h"
#include "pdfcodecs/result_codes.h"
#include "test_data.h"

namespace {

using jpegtest::Bytes;
using jpegtest::MemoryCore;
namespace rc = pdfcodecs::rc;

// Each file and libjpeg's decode of it (the 12-bit one: its high 8 bits).
const std::pair<const char*, const char*> kSharedFiles[] = {
    {"grayscale_mcu.jpg", "grayscale_mcu.djpeg.pnm"},
    {"odd-restart.jpg", "odd-restart.djpeg.pnm"},
    {"rgb24.jpg", "rgb24.djpeg.pnm"},
    {"successive_approximation.jpg", "successive_approximation.djpeg.pnm"},
    {"12-bit.jpg", "12-bit.expected8.ppm"},
};

// The shared files through Decode(1, ...), which gives grey and R, G, B:
// whole, with the input in small pieces, and one row per call.
TEST(JpegCore, SharedFilesDecodeLikeLibjpeg) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "jpeg";
  for (const auto& [name, expected_name] : kSharedFiles) {
    const Bytes jpeg = testsupport::ReadFile(dir / name);
    const auto expected = jpegtest::ReadPnm(dir / expected_name);
    ASSERT_TRUE(expected.ok) << name;
    // 0xFFFFFFFF hands over the whole input at once; a piece of 1 byte splits every marker and
    // segment across reads.
    for (std::uint32_t piece : {0xFFFFFFFFu, 1u, 13u}) {
      MemoryCore core(jpeg, piece);
      // The second argument is a row count: 0xFFFFFFFF asks for every row, so one call runs to
      // kDone.
      EXPECT_EQ(core.Decode(1, 0xFFFFFFFFu), rc::kDone) << name << " piece " << piece;
      EXPECT_EQ(core.output, expected.pixels) << name << " piece " << piece;
    }
    MemoryCore rows(jpeg);
    int calls = 0;
    QKRESULT r;
    while ((r = rows.Decode(1, 1)) == 0) ++calls;
    EXPECT_EQ(r, rc::kDone) << name;
    // One row per call, 0 until the last row, then one more call for the end.
    EXPECT_EQ(calls, expected.height) << name;
    EXPECT_EQ(rows.output, expected.pixels) << name;
  }
}

TEST(JpegCore, TwelveBitStreamInDefaultObject) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "jpeg";
  const Bytes jpeg = testsupport::ReadFile(dir / "12-bit.jpg");
  const auto expected = jpegtest::ReadPnm(dir / "12-bit.expected8.ppm");
  MemoryCore info(jpeg);
  std::uint32_t w = 0, h = 0, comps = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  // GetStreamInfo reports success as 0, not kDone, and fills the out-parameters from the frame
  // header.
  ASSERT_EQ(info.GetStreamInfo(nullptr, w, h, comps, bits, space), 0);
  EXPECT_EQ(bits, 12u);
  EXPECT_EQ(w, 320u);
  EXPECT_EQ(h, 240u);

  // One object: 12-bit, then 8-bit, then 12-bit again, each with its build.
  const Bytes eight = jpegtest::LibjpegEncode(jpegtest::TestPicture(33, 17, 3), 33, 17, 3, JCS_RGB);
  const auto eight_expected = jpegtest::LibjpegDecode(eight);
  MemoryCore core(jpeg);
  // Before any decode the object reports 8 bits; the 12-bit frame header read by the first Decode
  // switches it.
  EXPECT_EQ(core.Bits(), 8u);
  // Two rounds give 12, 8, 12, 8: the Append of jpeg at the end of round 0 feeds round 1's 12-bit
  // decode.
  for (int round = 0; round < 2; ++round) {
    // output accumulates across calls, so it is cleared before each image is compared.
    core.output.clear();
    EXPECT_EQ(core.Decode(1, 0xFFFFFFFFu), rc::kDone);
    EXPECT_EQ(core.output, expected.pixels) << round;
    EXPECT_EQ(core.Bits(), 12u);
    core.output.clear();
    core.Append(eight);
    EXPECT_EQ(core.Decode(1, 0xFFFFFFFFu), rc::kDone);
    EXPECT_EQ(core.output, eight_expected.pixels) << round;
    EXPECT_EQ(core.Bits(), 8u);
    core.Append(jpeg);
  }
}

// Streams of every colour space through both modes, against libjpeg's own
// decode of the same bytes.
TEST(JpegCore, ModesAndColourSpaces) {
  const int w = 37, h = 21;
  const Bytes grey = jpegtest::TestPicture(w, h, 1);
  const Bytes rgb = jpegtest::TestPicture(w, h, 3);
  const Bytes cmyk = jpegtest::TestPicture(w, h, 4);
  jpegtest::EncodeOptions as_rgb, as_ycck, as_cmyk;
  as_rgb.jpeg_space = JCS_RGB;
  as_ycck.jpeg_space = JCS_YCCK;
  as_cmyk.jpeg_space = JCS_CMYK;
  const Bytes ycbcr_jpeg = jpegtest::LibjpegEncode(rgb, w, h, 3, JCS_RGB);
  const Bytes rgb_jpeg = jpegtest::LibjpegEncode(rgb, w, h, 3, JCS_RGB, as_rgb);
  const Bytes grey_jpeg = jpegtest::LibjpegEncode(grey, w, h, 1, JCS_GRAYSCALE);
  const Bytes cmyk_jpeg = jpegtest::LibjpegEncode(cmyk, w, h, 4, JCS_CMYK, as_cmyk);
  const Bytes ycck_jpeg = jpegtest::LibjpegEncode(cmyk, w, h, 4, JCS_CMYK, as_ycck);

  // Multiplies C, M and Y by K/255 and drops K, giving 3 bytes per pixel: C=200 and K=128 give
  // 200*128/255 = 100 after integer division.
  auto times_k = [](const Bytes& cmyk_pixels) {
    Bytes out;
    for (std::size_t i = 0; i < cmyk_pixels.size(); i += 4)
      for (int c = 0; c < 3; ++c) out.push_back(static_cast<std::uint8_t>(cmyk_pixels[i + c] * cmyk_pixels[i + 3] / 255));
    return out;
  };
  // Both references ask libjpeg for JCS_CMYK, so the YCCK stream's reference is already converted
  // to CMYK.
  const Bytes cmyk_decoded = jpegtest::LibjpegDecode(cmyk_jpeg, JCS_CMYK).pixels;
  const Bytes ycck_decoded = jpegtest::LibjpegDecode(ycck_jpeg, JCS_CMYK).pixels;

  struct Case {
    const char* name;
    const Bytes& jpeg;
    int mode;
    QKRESULT result;
    Bytes expected;
  };
  // Mode 0 keeps four components and gives B, G, R for RGB streams, while mode 1 gives grey or R,
  // G, B. A YCbCr stream in mode 0 must fail with kJpegFailure and give no bytes.
  const Case cases[] = {
      {"YCbCr mode 1", ycbcr_jpeg, 1, rc::kDone, jpegtest::LibjpegDecode(ycbcr_jpeg, JCS_RGB).pixels},
      {"YCbCr mode 0 (CMYK asked for)", ycbcr_jpeg, 0, rc::kJpegFailure, {}},
      {"RGB mode 0", rgb_jpeg, 0, rc::kDone, jpegtest::SwapRedBlue(jpegtest::LibjpegDecode(rgb_jpeg).pixels)},
      {"RGB mode 1", rgb_jpeg, 1, rc::kDone, jpegtest::LibjpegDecode(rgb_jpeg).pixels},
      {"grey mode 0", grey_jpeg, 0, rc::kDone, jpegtest::LibjpegDecode(grey_jpeg).pixels},
      {"grey mode 1", grey_jpeg, 1, rc::kDone, jpegtest::LibjpegDecode(grey_jpeg).pixels},
      {"CMYK mode 0", cmyk_jpeg, 0, rc::kDone, cmyk_decoded},
      {"CMYK mode 1", cmyk_jpeg, 1, rc::kDone, times_k(cmyk_decoded)},
      {"YCCK mode 0", ycck_jpeg, 0, rc::kDone, ycck_decoded},
      {"YCCK mode 1", ycck_jpeg, 1, rc::kDone, times_k(ycck_decoded)},
  };
  for (const auto& c : cases) {
    MemoryCore core(c.jpeg);
    EXPECT_EQ(core.Decode(c.mode, 0xFFFFFFFFu), c.result) << c.name;
    EXPECT_EQ(core.output, c.expected) << c.name;
    // DecodeChunck gives mode 1's bytes.
    if (c.mode == 1) {
      MemoryCore chunk(c.jpeg);
      // DecodeChunck(0, 0) decodes the whole image in one call here.
      EXPECT_EQ(chunk.DecodeChunck(0, 0), rc::kDone) << c.name;
      EXPECT_EQ(chunk.output, c.expected) << c.name;
    }
  }
}

TEST(JpegCore, HeaderFailures) {
  // An empty input, a lone start-of-image marker, and text with no marker at all: each must fail
  // in the wrapper.
  for (const Bytes& input : {Bytes{}, Bytes{0xFF, 0xD8}, Bytes{'J', 'F', 'I', 'F', 0, 0}}) {
    MemoryCore core(input);
    std::uint32_t color = 7, w = 7, h = 7;
    EXPECT_EQ(core.ReadPageInfo(&color, &w, &h), rc::kWrapperFailure) << input.size();
    // Width still 7 shows that a failed read leaves at least that out-parameter untouched.
    EXPECT_EQ(w, 7u);
    MemoryCore decode(input);
    // Even a 5-row request gives no bytes when the header fails.
    EXPECT_EQ(decode.Decode(1, 5), rc::kWrapperFailure);
    EXPECT_TRUE(decode.output.empty());
  }
}

TEST(JpegCore, EncodeGivesBaselineWithAllTablesInBlocks) {
  struct Case {
    std::uint32_t color;
    int components;
    std::uint32_t bits;
  };
  const int w = 300, h = 200;
  // Colour 0 with 1 component and colour 1 with 3, each at 8 and 12 bits.
  for (const Case& c : {Case{0, 1, 8}, Case{1, 3, 8}, Case{0, 1, 12}, Case{1, 3, 12}}) {
    const Bytes pixels = jpegtest::TestPicture(w, h, c.components);
    MemoryCore core(pixels);
    core.SetBits(c.bits);
    ASSERT_EQ(core.Encode(c.color, w, h, 90), rc::kDone);
    ASSERT_FALSE(core.write_sizes.empty());
    // Every write but the last is exactly 4096 bytes and the last is at most 4096: the output
    // comes in 4096-byte blocks.
    for (std::size_t i = 0; i + 1 < core.write_sizes.size(); ++i) EXPECT_EQ(core.write_sizes[i], 4096u);
    EXPECT_LE(core.write_sizes.back(), 4096u);

    MemoryCore info(core.output);
    std::uint32_t iw = 0, ih = 0, comps = 0, bits = 0;
    JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
    ASSERT_EQ(info.GetStreamInfo(nullptr, iw, ih, comps, bits, space), 0);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(comps, static_cast<std::uint32_t>(c.components));
    // Three-component input is stored as YCbCr.
    EXPECT_EQ(space, c.components == 1 ? JPEG_CS_GRAYSCALE : JPEG_CS_YCBCR);

    MemoryCore back(core.output);
    ASSERT_EQ(back.Decode(1, 0xFFFFFFFFu), rc::kDone);
    // Psnr returns 0 when sizes differ, so this also requires the decode to give exactly as many
    // bytes as the input.
    EXPECT_GT(jpegtest::Psnr(back.output, pixels), 35.0) << c.color << " " << c.bits;
    // Only 8-bit streams are compared with libjpeg, which is the system's 8-bit build.
    if (c.bits == 8) {
      const auto reference = jpegtest::LibjpegDecode(core.output);
      EXPECT_EQ(reference.pixels, back.output);
      // Baseline: SOF0, not SOF1/SOF2.
      const Bytes sof0 = {0xFF, 0xC0};
      // FF C0 is the baseline frame marker; it is searched for anywhere in the output.
      EXPECT_NE(std::search(core.output.begin(), core.output.end(), sof0.begin(), sof0.end()), core.output.end());
    }
  }
}

TEST(JpegCore, EncodeRefusesEmptyImages) {
  // 70000 exceeds 65535, the largest width a JPEG frame header's 16-bit field can hold.
  for (auto [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}, std::pair{70000u, 1u}}) {
    // The 100 zero bytes stand in for pixels; refusal must come before any output is written.
    MemoryCore core(Bytes(100));
    EXPECT_EQ(core.Encode(1, w, h, 75), rc::kJpegFailure) << w << "x" << h;
    EXPECT_TRUE(core.output.empty());
  }
}

// Tables first, then image data: EncodeTables/EncodeData written, read back
// through ReadCommonTables/DecodeChunck, two images sharing the tables.
TEST(JpegCore, AbbreviatedStreamsRoundTrip) {
  const int w = 64, h = 48;
  for (std::uint32_t bits : {8u, 12u}) {
    const Bytes first = jpegtest::TestPicture(w, h, 3, 1);
    const Bytes second = jpegtest::TestPicture(w, h, 3, 9);
    // Both pictures are joined in one input; as the test shows below, each EncodeData consumes the
    // next picture.
    Bytes input = first;
    input.insert(input.end(), second.begin(), second.end());
    MemoryCore tables(input);
    tables.SetBits(bits);
    ASSERT_EQ(tables.EncodeTables(1, w, h, 80), rc::kDone);
    // What EncodeTables writes is kept as the tables-only part; output is then cleared so data1
    // holds only image data.
    const Bytes tables_only = tables.output;
    tables.output.clear();
    ASSERT_EQ(tables.EncodeData(), rc::kDone);
    const Bytes data1 = tables.output;
    EXPECT_EQ(tables.EncodeData(), rc::kJpegFailure);  // needs EncodeTables again
    tables.output.clear();
    ASSERT_EQ(tables.EncodeTables(1, w, h, 80), rc::kDone);
    tables.output.clear();
    ASSERT_EQ(tables.EncodeData(), rc::kDone);
    const Bytes data2 = tables.output;

    const Bytes dqt = {0xFF, 0xDB};
    // FF DB is the quantization table marker; the image data must not repeat the tables.
    EXPECT_EQ(std::search(data1.begin(), data1.end(), dqt.begin(), dqt.end()), data1.end()) << "no tables in data";

    // The same images encoded whole decode to the same pixels.
    MemoryCore whole1(first), whole2(second);
    whole1.SetBits(bits);
    whole2.SetBits(bits);
    ASSERT_EQ(whole1.Encode(1, w, h, 80), rc::kDone);
    ASSERT_EQ(whole2.Encode(1, w, h, 80), rc::kDone);
    MemoryCore expect1(whole1.output), expect2(whole2.output);
    ASSERT_EQ(expect1.Decode(1, 0xFFFFFFFFu), rc::kDone);
    ASSERT_EQ(expect2.Decode(1, 0xFFFFFFFFu), rc::kDone);

    Bytes stream = tables_only;
    stream.insert(stream.end(), data1.begin(), data1.end());
    stream.insert(stream.end(), data2.begin(), data2.end());
    // Input is fed 100 bytes at a time.
    MemoryCore reader(stream, 100);
    // ReadCommonTables consumes the tables part; each DecodeChunck that follows decodes one image.
    EXPECT_EQ(reader.ReadCommonTables(), rc::kDone);
    EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kDone) << bits;
    EXPECT_EQ(reader.output, expect1.output) << bits;
    reader.output.clear();
    EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kDone) << bits;
    EXPECT_EQ(reader.output, expect2.output) << bits;
    // Both images are used up, so a third DecodeChunck fails.
    EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kJpegFailure) << "no third image";
    EXPECT_EQ(reader.FinishDecompress(), rc::kDone);

    // Image data without the tables cannot be decoded.
    MemoryCore orphan(data1);
    // data1 alone has no tables ahead of it, so decoding fails.
    EXPECT_EQ(orphan.DecodeChunck(0, 0), rc::kJpegFailure);
  }
}

// One source, images of both precisions: each chunk's frame header picks
// the library build, and tables read earlier travel along.
TEST(JpegCore, AbbreviatedStreamsSwitchPrecision) {
  const int w = 40, h = 24;
  struct Part {
    Bytes tables, data, expected;
  };
  // Builds one abbreviated part, tables and data, and its expected pixels from a whole encode of
  // the same picture at the same quality, decoded.
  auto make = [&](std::uint32_t bits, unsigned seed) {
    const Bytes pixels = jpegtest::TestPicture(w, h, 3, seed);
    MemoryCore writer(pixels);
    writer.SetBits(bits);
    Part part;
    EXPECT_EQ(writer.EncodeTables(1, w, h, 70), pdfcodecs::rc::kDone);
    part.tables = writer.output;
    writer.output.clear();
    EXPECT_EQ(writer.EncodeData(), pdfcodecs::rc::kDone);
    part.data = writer.output;
    MemoryCore whole(pixels);
    whole.SetBits(bits);
    EXPECT_EQ(whole.Encode(1, w, h, 70), pdfcodecs::rc::kDone);
    MemoryCore decoded(whole.output);
    EXPECT_EQ(decoded.Decode(1, 0xFFFFFFFFu), pdfcodecs::rc::kDone);
    part.expected = decoded.output;
    return part;
  };
  // Different seeds make every picture differ, so decoding the wrong image would show.
  const Part eight = make(8, 3), twelve = make(12, 4), eight_again = make(8, 5);
  // 8-bit tables and image; 12-bit image data whose tables came first in
  // the other build; 8-bit data reusing the first tables.
  Bytes stream;
  for (const Bytes* piece : {&eight.tables, &eight.data, &twelve.tables, &twelve.data, &eight.tables,
                             &eight_again.data})
    stream.insert(stream.end(), piece->begin(), piece->end());
  // Both whole input and pieces of 7 bytes, which split markers across reads.
  for (std::uint32_t piece : {0xFFFFFFFFu, 7u}) {
    MemoryCore reader(stream, piece);
    // Only the first tables part is read here; later tables parts in the stream are met by
    // DecodeChunck.
    ASSERT_EQ(reader.ReadCommonTables(), rc::kDone);
    for (const Part* part : {&eight, &twelve, &eight_again}) {
      reader.output.clear();
      EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kDone) << piece;
      EXPECT_EQ(reader.output, part->expected) << piece;
    }
  }
  // Tables carried to the other build: after an 8-bit image, 12-bit image
  // data that rely on the tables the 8-bit build read (the same values at
  // the same quality).
  Bytes carried = eight.tables;
  carried.insert(carried.end(), eight.data.begin(), eight.data.end());
  carried.insert(carried.end(), twelve.data.begin(), twelve.data.end());
  // No ReadCommonTables here: the first DecodeChunck reads eight.tables along with eight.data.
  MemoryCore reader(carried);
  EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kDone);
  reader.output.clear();
  EXPECT_EQ(reader.DecodeChunck(0, 0), rc::kDone);
  EXPECT_EQ(reader.output, twelve.expected);
}

TEST(JpegCore, CopyStartsIdle) {
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(16, 16, 1), 16, 16, 1, JCS_GRAYSCALE);
  MemoryCore core(jpeg);
  std::uint32_t color = 0, w = 0, h = 0;
  ASSERT_EQ(core.ReadPageInfo(&color, &w, &h), rc::kDone);
  // The 16-row image is three rows in, so 0 means rows remain.
  EXPECT_EQ(core.Decode(1, 3), 0);
  // The copy is a plain JPEG_Core made while core is mid-decode; it is expected not to pick up
  // that decode.
  JPEG_Core copy(core);
  EXPECT_EQ(copy.Decode(1, 1), rc::kWrapperFailure);  // the base hooks have no data
  // The original goes on from row 3 and must still give libjpeg's full image, so copying did not
  // disturb it.
  EXPECT_EQ(core.Decode(1, 0xFFFFFFFFu), rc::kDone);
  EXPECT_EQ(core.output, jpegtest::LibjpegDecode(jpeg).pixels);
}

}  // namespace
