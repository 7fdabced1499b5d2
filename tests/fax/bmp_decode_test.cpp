// BMPDecode, BMPDecodeSized and BMPDecodeEx on small pixel arrays made here;
// the shared ImageMagick files are checked through pdfcodec (tests/tools).
#include "pdfcodecs/fax/bmp_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/result_codes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds the result of one BMPDecodeEx call together with the frame and progress callback it wrote
// to. Row copies the first bytes of a frame row, and frame row 0 is the top of the image.
struct ExRun {
  std::int32_t result;
  std::unique_ptr<DMemoryFrameBuffer> frame;
  DCallback progress;

  Bytes Row(std::uint32_t row, std::size_t bytes) const {
    const std::uint8_t* p = frame->Row(row);
    return Bytes(p, p + bytes);
  }
};

// Arguments for DecodeEx. A frame_bpp of 0 lets DecodeEx pick the frame depth, and a null palette
// leaves indices unexpanded.
struct ExArgs {
  std::uint32_t bpp, width, height;
  Bytes data;
  std::int32_t stride = 0;  // 0: the padded row length, bottom-up
  std::uint32_t frame_bpp = 0;
  std::uint32_t compression = kBmpUncompressed;
  const std::uint32_t* masks = nullptr;
  std::uint32_t options = 0;
  tagRGBQUAD* palette = nullptr;
};

std::unique_ptr<ExRun> DecodeEx(const ExArgs& a) {
  auto run = std::make_unique<ExRun>();
  // A zero frame depth maps 16-bit sources to 24-bit frames and 4-bit sources to 8-bit frames.
  // Every other depth is kept.
  const std::uint32_t frame_bpp = a.frame_bpp ? a.frame_bpp : (a.bpp == 16 ? 24 : a.bpp == 4 ? 8 : a.bpp);
  run->frame = std::make_unique<DMemoryFrameBuffer>(a.width, a.height, frame_bpp);
  // The default stride rounds each row up to whole 32-bit words. For example, width 2 at 24 bits
  // gives (48 + 31) / 32 * 4 = 8 bytes. The 64-bit product keeps wide rows from overflowing.
  const std::int32_t stride =
      a.stride ? a.stride : static_cast<std::int32_t>((std::uint64_t{a.width} * a.bpp + 31) / 32 * 4);
  QKMemoryReader in(a.data.data(), a.data.size());
  run->result = BMPDecodeEx(a.bpp, a.width, a.height, &in, stride, run->frame.get(), a.compression, a.masks,
                            run->progress, a.options, a.palette);
  return run;
}

// With a positive stride the first source row is the bottom one, so it lands in frame row 1. A
// stride of -8 reads the same bytes top down.
TEST(BmpDecodeEx, BottomUpRowsLandFlippedAndTopDownRowsInOrder) {
  // 2 x 2, 24 bits: rows of 6 pixel bytes and 2 pad bytes.
  const Bytes data = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  auto up = DecodeEx({.bpp = 24, .width = 2, .height = 2, .data = data});
  ASSERT_EQ(up->result, 0);
  EXPECT_EQ(up->Row(1, 6), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(up->Row(0, 6), (Bytes{7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(up->progress.Ticks(), 2u);
  EXPECT_EQ(up->frame->Unlocks(), 2u);
  EXPECT_EQ(up->frame->Prepares(), 1u);  // rows copied unchanged

  auto down = DecodeEx({.bpp = 24, .width = 2, .height = 2, .data = data, .stride = -8});
  ASSERT_EQ(down->result, 0);
  EXPECT_EQ(down->Row(0, 6), (Bytes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(down->Row(1, 6), (Bytes{7, 8, 9, 10, 11, 12}));
}

// The RLE8 codes are: 3 pixels of 5, end of line, 2 pixels of 7, end of bitmap. The first line
// decoded is the bottom frame row.
TEST(BmpDecode, Rle8EndOfLineAndEndOfBitmap) {
  const Bytes rle = {0x03, 0x05, 0x00, 0x00, 0x02, 0x07, 0x00, 0x01};
  auto ex = DecodeEx({.bpp = 8, .width = 4, .height = 2, .data = rle, .compression = kBmpRle8});
  ASSERT_EQ(ex->result, 0);
  EXPECT_EQ(ex->Row(1, 4), (Bytes{5, 5, 5, 0}));
  EXPECT_EQ(ex->Row(0, 4), (Bytes{7, 7, 0, 0}));
  EXPECT_EQ(ex->progress.Calls(), 1u);
  EXPECT_EQ(ex->progress.Ticks(), 1u);

  // BMPDecode writes lines in source order, 4 bytes apart here, and leaves skipped pixels as they
  // were.
  Bytes dst(8, 0xEE);
  ASSERT_EQ(BMPDecode(8, 4, 2, rle.data(), 0, dst.data(), kBmpRle8, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{5, 5, 5, 0xEE, 7, 7, 0xEE, 0xEE}));  // source order; unset pixels untouched
}

TEST(BmpDecode, DeltaKeepsItsColumnOnTheRowsItMovesTo) {
  // Delta right 2 and down 1, then one pixel of 9: column 2 of the second line.
  const Bytes rle = {0x00, 0x02, 0x02, 0x01, 0x01, 0x09, 0x00, 0x01};
  auto ex = DecodeEx({.bpp = 8, .width = 4, .height = 2, .data = rle, .compression = kBmpRle8});
  ASSERT_EQ(ex->result, 0);
  EXPECT_EQ(ex->Row(0, 4), (Bytes{0, 0, 9, 0}));
  Bytes dst(8, 0);
  ASSERT_EQ(BMPDecode(8, 4, 2, rle.data(), 0, dst.data(), kBmpRle8, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{0, 0, 0, 0, 0, 0, 9, 0}));
}

TEST(BmpDecode, Rle4LiteralsArePaddedToEvenBytes) {
  // A literal of 3 pixels takes 2 bytes (no pad), one of 5 takes 3 (+1 pad).
  const Bytes rle = {0x00, 0x03, 0x12, 0x30, 0x01, 0x70, 0x00, 0x00,  // 1 2 3, then 7
                     0x00, 0x05, 0x45, 0x67, 0x80, 0x00,              // 4 5 6 7 8, pad
                     0x02, 0x9A, 0x00, 0x01};                         // 9 10
  // The final 02 9A is a run of 2 pixels alternating the nibbles 9 and 10. Each pixel becomes one
  // index byte in the 8-bit frame.
  auto ex = DecodeEx({.bpp = 4, .width = 8, .height = 2, .data = rle, .compression = kBmpRle4});
  ASSERT_EQ(ex->result, 0);
  EXPECT_EQ(ex->Row(1, 8), (Bytes{1, 2, 3, 7, 0, 0, 0, 0}));
  EXPECT_EQ(ex->Row(0, 8), (Bytes{4, 5, 6, 7, 8, 9, 10, 0}));
  EXPECT_EQ(ex->frame->Unlocks(), 2u);  // the top row, ended by the end of the bitmap, too

  Bytes dst(16, 0);
  ASSERT_EQ(BMPDecode(4, 8, 2, rle.data(), 0, dst.data(), kBmpRle4, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 7, 0, 0, 0, 0, 4, 5, 6, 7, 8, 9, 10, 0}));
}

// Without masks, 16-bit pixels are 5-5-5, so 0x7FFF is 31 in each channel, scaled to 255. Output
// bytes are in blue, green, red order: the 5-6-5 pixel 0x001F fills byte 0.
TEST(BmpDecode, SixteenBitExtremesGiveWhiteAndBlackInBothFunctions) {
  // One row: 0x7FFF, 0x0000 (5-5-5) and the 5-6-5 pixel 0x07E0 with masks.
  const Bytes data = {0xFF, 0x7F, 0x00, 0x00};
  auto ex = DecodeEx({.bpp = 16, .width = 2, .height = 1, .data = data});
  ASSERT_EQ(ex->result, 0);
  EXPECT_EQ(ex->Row(0, 6), (Bytes{255, 255, 255, 0, 0, 0}));
  Bytes dst(8, 0xEE);
  ASSERT_EQ(BMPDecode(16, 2, 1, data.data(), 4, dst.data(), kBmpUncompressed, nullptr), 0);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{255, 255, 255, 0, 0, 0}));

  const std::uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  const Bytes green = {0xE0, 0x07, 0x1F, 0x00};
  auto ex565 = DecodeEx({.bpp = 16, .width = 2, .height = 1, .data = green, .compression = kBmpBitFields,
                         .masks = masks565});
  EXPECT_EQ(ex565->Row(0, 6), (Bytes{0, 255, 0, 255, 0, 0}));
  ASSERT_EQ(BMPDecode(16, 2, 1, green.data(), 4, dst.data(), kBmpBitFields, masks565), 0);
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{0, 255, 0, 255, 0, 0}));
}

// Source rows pad to 4 bytes, so 5 pixels take 12 bytes at 16 bits and 20 at 32 bits. BMPDecode
// writes 3 bytes per pixel in rows of (15 + 3) / 4 * 4 = 16, while the frame has 3 or 4 bytes per
// pixel, so only the three colour bytes are compared.
TEST(BmpDecode, BothFunctionsAgreeOnRandomBitFieldPixels) {
  std::mt19937 rng(15);
  const std::uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  const std::uint32_t masks10[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};
  struct Case {
    std::uint32_t bpp;
    const std::uint32_t* masks;
  } cases[] = {{16, nullptr}, {16, masks565}, {32, masks10}};
  for (const Case& c : cases) {
    const std::uint32_t w = 5, h = 3, stride = (w * c.bpp / 8 + 3) / 4 * 4;
    Bytes data(stride * h);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const std::uint32_t compression = c.masks ? kBmpBitFields : kBmpUncompressed;
    auto ex = DecodeEx({.bpp = c.bpp, .width = w, .height = h, .data = data, .frame_bpp = c.bpp == 16 ? 24u : 32u,
                        .compression = compression, .masks = c.masks});
    ASSERT_EQ(ex->result, 0);
    const std::uint32_t out_stride = (3 * w + 3) / 4 * 4;
    Bytes dst(out_stride * h);
    ASSERT_EQ(BMPDecode(c.bpp, w, h, data.data(), static_cast<std::int32_t>(stride), dst.data(), compression, c.masks), 0);
    for (std::uint32_t k = 0; k < h; ++k) {
      const std::uint8_t* frame_row = ex->frame->Row(h - 1 - k);  // the frame is top row first
      for (std::uint32_t x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_EQ(dst[k * out_stride + 3 * x + ch], frame_row[(c.bpp == 16 ? 3 : 4) * x + ch]) << c.bpp << " " << x;
    }
  }
}

// The pixel is 0x281E140A read little-endian. With the low byte masks the colours are 10, 20, 30;
// with masks one byte higher they are 20, 30, 40. The fourth byte is 0xFF unless kBmpExpandTo32 is
// set. Then it comes from the file when the masks leave the top byte free, and otherwise from
// BmpAlphaOption.
TEST(BmpDecodeEx, FourthByteOfThirtyTwoBitPixels) {
  const Bytes data = {10, 20, 30, 40};
  const std::uint32_t argb[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  const std::uint32_t rgba[3] = {0xFF000000, 0x00FF0000, 0x0000FF00};
  struct Case {
    const std::uint32_t* masks;
    std::uint32_t options;
    Bytes pixel;
  } cases[] = {
      {nullptr, 0, {10, 20, 30, 0xFF}},                                    // bit 0 clear: opaque
      {argb, kBmpExpandTo32 | BmpAlphaOption(0x80), {10, 20, 30, 40}},      // kept from the file
      {rgba, 0, {20, 30, 40, 0xFF}},                                       // other masks, bit 0 clear
      {rgba, kBmpExpandTo32 | BmpAlphaOption(0x80), {20, 30, 40, 0x80}},    // other masks: the option's A
  };
  for (const Case& c : cases) {
    auto ex = DecodeEx({.bpp = 32, .width = 1, .height = 1, .data = data,
                        .compression = c.masks ? kBmpBitFields : kBmpUncompressed, .masks = c.masks,
                        .options = c.options});
    ASSERT_EQ(ex->result, 0);
    EXPECT_EQ(ex->Row(0, 4), c.pixel);
  }
  Bytes dst(4, 0xEE);
  ASSERT_EQ(BMPDecode(32, 1, 1, data.data(), 4, dst.data(), kBmpUncompressed, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{10, 20, 30, 0xEE}));  // the fourth byte is dropped
}

// Each depth decodes indices 1 and 15, except the 1-bit row 0x40, which gives 0 and 1. Each index
// expands to the three bytes of its palette entry plus 0x7A from BmpAlphaOption.
TEST(BmpDecodeEx, PaletteExpansionTakesTheAByteFromTheOptions) {
  tagRGBQUAD palette[256] = {};
  palette[0] = {1, 2, 3, 0};
  palette[1] = {4, 5, 6, 0};
  palette[15] = {7, 8, 9, 0};
  struct Case {
    std::uint32_t bpp;
    Bytes row;  // one source row of 2 pixels, padded
  } cases[] = {{1, {0x40, 0, 0, 0}}, {4, {0x1F, 0, 0, 0}}, {8, {1, 15, 0, 0}}};
  for (const Case& c : cases) {
    auto ex = DecodeEx({.bpp = c.bpp, .width = 2, .height = 1, .data = c.row, .frame_bpp = 32,
                        .options = kBmpExpandTo32 | BmpAlphaOption(0x7A), .palette = palette});
    ASSERT_EQ(ex->result, 0);
    const Bytes second = c.bpp == 1 ? Bytes{4, 5, 6, 0x7A} : Bytes{7, 8, 9, 0x7A};
    const Bytes first = c.bpp == 1 ? Bytes{1, 2, 3, 0x7A} : Bytes{4, 5, 6, 0x7A};
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(ex->Row(0, 8), expected) << c.bpp;
  }
  // Without a palette (or a 32-bit frame) indices stay indices.
  auto plain = DecodeEx({.bpp = 8, .width = 2, .height = 1, .data = {1, 15, 0, 0}, .options = kBmpExpandTo32});
  EXPECT_EQ(plain->Row(0, 2), (Bytes{1, 15}));
}

// Each 4-bit index becomes one byte and rows stay 4 bytes apart, so the fourth byte of each output
// row keeps 0xEE.
TEST(BmpDecode, FourBitRowsOfWidthThreeAreIndexBytesPaddedToFour) {
  const Bytes data = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
  Bytes dst(8, 0xEE);
  ASSERT_EQ(BMPDecode(4, 3, 2, data.data(), 4, dst.data(), kBmpUncompressed, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 0xEE, 4, 5, 6, 0xEE}));
  // A negative source stride walks back from the first row.
  ASSERT_EQ(BMPDecode(4, 3, 2, data.data() + 4, -4, dst.data(), kBmpUncompressed, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{4, 5, 6, 0xEE, 1, 2, 3, 0xEE}));
}

// RLE8 is accepted only at 8 bits and RLE4 only at 4. Compression 3 is rejected at 4 and 8 bits,
// and compression 4 at 32. Depths 0, 2 and 15 fail as well, and both entry points return -1.
TEST(BmpDecode, UnsupportedDepthsAndCompressions) {
  struct Case {
    std::uint32_t bpp, compression;
  } cases[] = {{2, 0}, {0, 0}, {15, 0}, {4, kBmpRle8}, {8, kBmpRle4}, {32, kBmpRle8}, {4, 3}, {8, 3}, {32, 4}};
  Bytes buffer(64);
  DCallback progress;
  for (const Case& c : cases) {
    EXPECT_EQ(BMPDecode(c.bpp, 1, 1, buffer.data(), 4, buffer.data(), c.compression, nullptr), -1);
    QKMemoryReader in(buffer.data(), buffer.size());
    DMemoryFrameBuffer frame(1, 1, 32);
    EXPECT_EQ(BMPDecodeEx(c.bpp, 1, 1, &in, 4, &frame, c.compression, nullptr, progress, 0, nullptr), -1);
  }
  // 1, 16 and 24 bits ignore the compression value.
  EXPECT_EQ(BMPDecode(24, 1, 1, buffer.data(), 4, buffer.data() + 32, kBmpRle8, nullptr), 0);
}

// BMPDecodeSized bounds its writes by the 8-byte destination size, so every guard byte must stay
// 0xEE, and both forms still return 0.
TEST(BmpDecode, RunLengthCodesLeavingTheImageAreDropped) {
  // Width 4, height 2 (8 output bytes), every code aiming outside.
  const Bytes cases[] = {
      {0xFF, 0x01, 0x00, 0x01},                                 // a run far past the row
      {0x00, 0x02, 0xFF, 0xFF, 0x04, 0x03, 0x00, 0x01},         // a delta past the bottom/top
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x02},         // lines past the last row
      {0x00, 0xFF, 0x01},                                       // a literal cut by the data's end
      {0x02, 0x00, 0x02, 0x03, 0x02},                           // a delta cut by the data's end
  };
  for (const Bytes& rle : cases) {
    Bytes dst(8 + 16, 0xEE);  // guard bytes after the image
    ASSERT_EQ(BMPDecodeSized(8, 4, 2, rle.data(), rle.size(), 0, dst.data(), 8, kBmpRle8, nullptr), 0);
    for (std::size_t i = 8; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;

    auto ex = DecodeEx({.bpp = 8, .width = 4, .height = 2, .data = rle, .compression = kBmpRle8});
    EXPECT_EQ(ex->result, 0);
  }
  // The frame form clips runs to the row and drops rows above the top.
  const Bytes clip = {0x06, 0x03, 0x00, 0x02, 0x00, 0x05, 0x04, 0x09, 0x00, 0x01};
  // The run of 6 threes is cut to the 4 columns of the bottom row. The delta down 5 leaves the
  // image, so the run of 9 after it is dropped. Five progress ticks are expected even though the
  // frame has only 2 rows.
  auto ex = DecodeEx({.bpp = 8, .width = 4, .height = 2, .data = clip, .compression = kBmpRle8});
  EXPECT_EQ(ex->Row(1, 4), (Bytes{3, 3, 3, 3}));
  EXPECT_EQ(ex->Row(0, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(ex->progress.Ticks(), 5u);
}

// Nine source bytes hold two whole 4-byte rows. The stray byte is not copied, and the third output
// row keeps 0xEE.
TEST(BmpDecode, SizedFormStopsAtTheSourcesEnd) {
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // two 4-byte rows and a stray byte
  Bytes dst(12, 0xEE);
  ASSERT_EQ(BMPDecodeSized(8, 4, 3, rows.data(), rows.size(), 4, dst.data(), dst.size(), kBmpUncompressed, nullptr), 0);
  EXPECT_EQ(dst, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE}));
  // BmpDecodedSize pads each output row to 4 bytes. 33 one-bit pixels take 5 bytes, padded to 8,
  // times 2 rows gives 16. 16-bit pixels become 3 bytes, so width 3 takes 9, padded to 12, times 2
  // gives 24.
  EXPECT_EQ(BmpDecodedSize(1, 33, 2), 16u);
  EXPECT_EQ(BmpDecodedSize(16, 3, 2), 24u);
}

TEST(BmpDecodeEx, DataEndingEarly) {
  // The row-copy paths return end of data with the partial row delivered;
  // the converting paths stop with 0.
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Ten bytes give two full rows plus 9 and 10 of the third. That partial row, the top frame row,
  // is still unlocked with zeros after its data, but only full rows tick progress.
  auto copy = DecodeEx({.bpp = 8, .width = 4, .height = 3, .data = data});
  EXPECT_EQ(copy->result, pdfcodecs::rc::kEndOfData);
  EXPECT_EQ(copy->Row(2, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(copy->Row(0, 4), (Bytes{9, 10, 0, 0}));
  EXPECT_EQ(copy->frame->Unlocks(), 3u);
  EXPECT_EQ(copy->progress.Ticks(), 2u);

  // Six bytes at a 4-byte stride give one row and one pixel of the next. The missing pixel stays
  // black, and the result is 0.
  auto converted = DecodeEx({.bpp = 16, .width = 2, .height = 3, .data = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F}});
  EXPECT_EQ(converted->result, 0);
  EXPECT_EQ(converted->Row(1, 6), (Bytes{255, 255, 255, 0, 0, 0}));
}

// A frame buffer that refuses one row.
class RefusingFrame : public DMemoryFrameBuffer {
 public:
  // LockRow returns null for row refused_ and defers to DMemoryFrameBuffer for every other row.
  RefusingFrame(std::uint32_t refused) : DMemoryFrameBuffer(2, 3, 8), refused_(refused) {}
  std::uint8_t* LockRow(std::uint32_t row, std::uint32_t mode, DBitsData* bits, std::uint32_t* extra) override {
    return row == refused_ ? nullptr : DMemoryFrameBuffer::LockRow(row, mode, bits, extra);
  }

 private:
  std::uint32_t refused_;
};

// Bottom-up, source row 0 fills frame row 2. Refusing row 1 stops decoding there with 0, so frame
// row 0 stays zero and one progress tick is counted.
TEST(BmpDecodeEx, RefusedRowEndsDecodingWithSuccess) {
  const Bytes data = {1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0};
  QKMemoryReader in(data.data(), data.size());
  RefusingFrame frame(1);
  DCallback progress;
  EXPECT_EQ(BMPDecodeEx(8, 2, 3, &in, 4, &frame, 0, nullptr, progress, 0, nullptr), 0);
  EXPECT_EQ(frame.Row(2)[0], 1);
  EXPECT_EQ(frame.Row(0)[0], 0);
  EXPECT_EQ(progress.Ticks(), 1u);

  // The RLE8 form does the same: its first line of 5s lands, the refused second line ends
  // decoding, and the third line of 7s never reaches row 0.
  const Bytes rle = {0x02, 0x05, 0x00, 0x00, 0x02, 0x06, 0x00, 0x00, 0x02, 0x07, 0x00, 0x01};
  QKMemoryReader rle_in(rle.data(), rle.size());
  RefusingFrame rle_frame(1);
  EXPECT_EQ(BMPDecodeEx(8, 2, 3, &rle_in, 4, &rle_frame, kBmpRle8, nullptr, progress, 0, nullptr), 0);
  EXPECT_EQ(rle_frame.Row(2)[0], 5);
  EXPECT_EQ(rle_frame.Row(0)[0], 0);
}

}  // namespace
