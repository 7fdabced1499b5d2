/*
 * Tests the DCT filter entry points against libjpeg and against reference PNM files. Each call
 * runs over RecordingStream objects, which log every Read, Seek and Write and can be told to fail
 * a given call. Decoded bytes are compared with libjpeg's output, and the logs are checked for the
 * order and size of the calls. The tests then cover cut, damaged and failing input, a start
 * offset, and failed allocations, which must leave nothing allocated.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include "libjpeg_reference.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using jpegtest::Bytes;
using testsupport::RecordingStream;
namespace rc = pdfcodecs::rc;

// The filter's result paired with every byte written to the output stream.
struct Outcome {
  QKRESULT code;
  Bytes output;
};

// Decodes from `position` into the colour space asked for and keeps the code even on failure, so
// callers can check partial output.
Outcome DecodeImage(const Bytes& input, JPEG_COLOR_SPACE space, std::int64_t position = 0) {
  RecordingStream in(input), out;
  const QKRESULT code = DCT_DecodeImage(&out, &in, position, space);
  return {code, out.Written()};
}

// DCDDecode returns a plain success flag, 1 or 0 in these tests, stored in the code field.
Outcome Dcd(const Bytes& input, int mode) {
  RecordingStream in(input), out;
  const int done = DCDDecode(&out, &in, mode);
  return {done, out.Written()};
}

TEST(DctFilters, SharedFilesDecodeExactly) {
  REQUIRE_SHARED_TESTDATA();
  const auto dir = testsupport::SharedTestData() / "jpeg";
  struct Case {
    const char* name;
    const char* expected;
    std::uint32_t width, height, components, bits;
    JPEG_COLOR_SPACE space;
  };
  const Case cases[] = {
      {"grayscale_mcu", "grayscale_mcu.djpeg.pnm", 0, 0, 1, 8, JPEG_CS_GRAYSCALE},
      {"odd-restart", "odd-restart.djpeg.pnm", 0, 0, 3, 8, JPEG_CS_YCBCR},
      {"rgb24", "rgb24.djpeg.pnm", 0, 0, 3, 8, JPEG_CS_YCBCR},
      {"successive_approximation", "successive_approximation.djpeg.pnm", 0, 0, 3, 8, JPEG_CS_YCBCR},
      {"12-bit", "12-bit.expected8.ppm", 320, 240, 3, 12, JPEG_CS_YCBCR},
      {"ycck-2111", nullptr, 0, 0, 4, 8, JPEG_CS_YCCK},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = testsupport::ReadFile(dir / (std::string(c.name) + ".jpg"));
    QKMemoryReader in(jpeg.data(), jpeg.size());
    std::uint32_t w = 0, h = 0, comps = 0, bits = 0;
    JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
    // The stream info comes from a memory reader, separate from the decode's own RecordingStream,
    // so the decode below starts from fresh input.
    ASSERT_EQ(DCT_GetStreamInfo(&in, 0, w, h, comps, bits, space), 0) << c.name;
    EXPECT_EQ(comps, c.components) << c.name;
    EXPECT_EQ(bits, c.bits) << c.name;
    EXPECT_EQ(space, c.space) << c.name;
    if (c.width) {
      EXPECT_EQ(w, c.width) << c.name;
      EXPECT_EQ(h, c.height) << c.name;
    }

    // One component decodes as grey, three as RGB, and anything else, the four-component YCCK case
    // here, as CMYK.
    const JPEG_COLOR_SPACE out_space = comps == 1 ? JPEG_CS_GRAYSCALE : comps == 3 ? JPEG_CS_RGB : JPEG_CS_CMYK;
    const Outcome image = DecodeImage(jpeg, out_space);
    EXPECT_EQ(image.code, rc::kDone) << c.name;
    EXPECT_EQ(image.output.size(), std::size_t{w} * h * comps) << c.name;
    const Outcome dcd = Dcd(jpeg, 1);
    EXPECT_EQ(dcd.code, 1) << c.name;
    if (c.expected) {
      const auto expected = jpegtest::ReadPnm(dir / c.expected);
      ASSERT_TRUE(expected.ok);
      // DCT_DecodeImage's RGB has red and blue in the other order from the PNM, so it is swapped
      // before comparing; DCDDecode in mode 1 already matches the PNM.
      EXPECT_EQ(comps == 3 ? jpegtest::SwapRedBlue(image.output) : image.output, expected.pixels) << c.name;
      EXPECT_EQ(dcd.output, expected.pixels) << c.name;
    } else {
      // YCCK: the CMYK bytes libjpeg gives, and s*K/255 in mode 1.
      const auto reference = jpegtest::LibjpegDecode(jpeg, JCS_CMYK);
      ASSERT_TRUE(reference.ok);
      EXPECT_EQ(image.output, reference.pixels);
      ASSERT_EQ(dcd.output.size(), reference.pixels.size() / 4 * 3);
      // Each output channel is the CMYK sample times K, divided by 255 with truncation: 200 with K
      // = 128 gives 25600 / 255 = 100.
      for (std::size_t p = 0; p < dcd.output.size() / 3; ++p)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(dcd.output[3 * p + k], reference.pixels[4 * p + k] * reference.pixels[4 * p + 3] / 255) << p;
    }
  }
}

// Progressive, restart intervals and odd sizes, against libjpeg itself.
TEST(DctFilters, GeneratedStreamsMatchLibjpeg) {
  struct Case {
    int width, height, components;
    jpegtest::EncodeOptions options;
  };
  jpegtest::EncodeOptions progressive, restarts, h2v1, q100;
  progressive.progressive = true;
  restarts.restart_rows = 1;
  h2v1.v_sampling = 1;
  q100.quality = 100;
  // A single pixel, odd sizes that leave MCUs partly filled, a restart after every MCU row,
  // vertical sampling of 1 instead of 2, and quality 100.
  const Case cases[] = {
      {1, 1, 3, {}}, {17, 9, 1, progressive}, {100, 75, 3, progressive},
      {63, 65, 3, restarts}, {250, 3, 3, h2v1}, {31, 47, 1, q100},
  };
  for (const auto& c : cases) {
    const Bytes pixels = jpegtest::TestPicture(c.width, c.height, c.components);
    const Bytes jpeg = jpegtest::LibjpegEncode(pixels, c.width, c.height, c.components,
                                               c.components == 1 ? JCS_GRAYSCALE : JCS_RGB, c.options);
    const auto reference = jpegtest::LibjpegDecode(jpeg);
    ASSERT_TRUE(reference.ok);
    const Outcome run = DecodeImage(jpeg, c.components == 1 ? JPEG_CS_GRAYSCALE : JPEG_CS_RGB);
    EXPECT_EQ(run.code, rc::kDone) << c.width << "x" << c.height;
    EXPECT_EQ(c.components == 3 ? jpegtest::SwapRedBlue(run.output) : run.output, reference.pixels)
        << c.width << "x" << c.height;
  }
}

TEST(DctFilters, DecodeImageWritesOneRowPerWriteAsAsked) {
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(21, 13, 3), 21, 13, 3, JCS_RGB);
  const Bytes rgb = jpegtest::LibjpegDecode(jpeg, JCS_RGB).pixels;
  const Bytes grey = jpegtest::LibjpegDecode(jpeg, JCS_GRAYSCALE).pixels;
  struct Case {
    JPEG_COLOR_SPACE space;
    QKRESULT code;
    Bytes expected;
    std::uint32_t row;
  };
  // The argument of every Write is one row: 21 pixels of 3 bytes give 63, grey gives 21.
  // Unsupported output spaces fail before anything is written.
  const Case cases[] = {
      {JPEG_CS_RGB, rc::kDone, jpegtest::SwapRedBlue(rgb), 63},
      {JPEG_CS_GRAYSCALE, rc::kDone, grey, 21},
      {JPEG_CS_YCBCR, rc::kDone, jpegtest::LibjpegDecode(jpeg, JCS_YCbCr).pixels, 63},
      {JPEG_CS_CMYK, rc::kJpegFailure, {}, 0},
      {static_cast<JPEG_COLOR_SPACE>(6), rc::kJpegFailure, {}, 0},  // libjpeg-turbo's extended spaces
  };
  for (const auto& c : cases) {
    RecordingStream in(jpeg), out;
    EXPECT_EQ(DCT_DecodeImage(&out, &in, 0, c.space), c.code) << c.space;
    EXPECT_EQ(out.Written(), c.expected) << c.space;
    for (const auto& call : out.Calls()) EXPECT_EQ(call.arg, c.row);
  }
}

TEST(DctFilters, StartOffsetAndCurrentPosition) {
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(19, 11, 1), 19, 11, 1, JCS_GRAYSCALE);
  // With 100 bytes of 0xFF in front, decoding from offset 0 fails, while offset 100 reaches the
  // image.
  Bytes padded(100, 0xFF);  // 0xFF like a marker prefix, to be sure the offset is honoured
  padded.insert(padded.end(), jpeg.begin(), jpeg.end());
  const Bytes expected = jpegtest::LibjpegDecode(jpeg).pixels;

  RecordingStream in(padded);
  std::uint32_t w = 0, h = 0, comps = 0, bits = 0;
  JPEG_COLOR_SPACE space = JPEG_CS_UNKNOWN;
  EXPECT_EQ(DCT_GetStreamInfo(&in, 100, w, h, comps, bits, space), 0);
  EXPECT_EQ(w, 19u);
  EXPECT_EQ(h, 11u);
  EXPECT_EQ(DecodeImage(padded, JPEG_CS_GRAYSCALE, 100).output, expected);
  EXPECT_EQ(DecodeImage(padded, JPEG_CS_GRAYSCALE, 0).code, rc::kWrapperFailure);

  // DCDDecode reads from where the stream stands.
  RecordingStream at(padded), out;
  ASSERT_GE(at.Seek(0, 100), 0);
  EXPECT_EQ(DCDDecode(&out, &at, 1), 1);
  EXPECT_EQ(out.Written(), expected);
  // DCDDecode has no offset parameter and seeks nowhere itself, so it must start where the caller
  // left the stream.
  EXPECT_EQ(at.CountOf("Seek"), 1) << "only the test's own seek";
}

TEST(DctFilters, EncodeRoundTripsThroughLibjpeg) {
  struct Case {
    unsigned char components;
    int bytes_per_pixel;
    J_COLOR_SPACE space;
  };
  const std::uint32_t w = 257, h = 131;
  // A components value of 2 still reads three bytes per pixel and gives a JPEG that libjpeg
  // decodes as RGB.
  for (const Case& c : {Case{1, 1, JCS_GRAYSCALE}, Case{3, 3, JCS_RGB}, Case{2, 3, JCS_RGB}}) {
    const Bytes pixels = jpegtest::TestPicture(w, h, c.bytes_per_pixel);
    RecordingStream in(pixels), out;
    ASSERT_EQ(DCT_Encode(&out, &in, w, h, c.components, 90), rc::kDone) << int(c.components);
    // Input is pulled exactly one row per Read, h reads of w times bytes per pixel.
    EXPECT_EQ(in.CountOf("Read"), static_cast<int>(h));
    for (const auto& call : in.Calls())
      if (call.op == "Read") {
        EXPECT_EQ(call.arg, std::int64_t{w} * c.bytes_per_pixel);
      }
    const auto decoded = jpegtest::LibjpegDecode(out.Written(), c.space);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, static_cast<int>(w));
    // Lossy, so only a closeness bound is checked: PSNR above 35 dB at quality 90.
    EXPECT_GT(jpegtest::Psnr(decoded.pixels, pixels), 35.0) << int(c.components);
  }
}

// Cut and damaged data: the documented codes, never a crash; data that end
// early still give a whole image.
TEST(DctFilters, TruncatedAndCorruptInput) {
  jpegtest::EncodeOptions progressive;
  progressive.progressive = true;
  for (const auto& options : {jpegtest::EncodeOptions{}, progressive}) {
    const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(64, 40, 3), 64, 40, 3, JCS_RGB, options);
    const std::size_t full = 64 * 40 * 3;
    // Every 37th length from 0 up, so cuts fall in headers, tables and scan data alike.
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 37) {
      const Bytes part(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut));
      const Outcome run = DecodeImage(part, JPEG_CS_RGB);
      // Cut inside the header: no image; inside a table between
      // progressive scans: a data error; elsewhere the image is completed.
      if (run.code == rc::kDone) {
        EXPECT_EQ(run.output.size(), full) << cut;
      } else {
        EXPECT_TRUE(run.code == rc::kWrapperFailure || run.code == rc::kJpegFailure) << cut;
      }
      // DCDDecode must agree with DecodeImage on each cut: 1 exactly when the image was completed.
      EXPECT_EQ(Dcd(part, 1).code, run.code == rc::kDone ? 1 : 0) << cut;
    }
    std::uint32_t seed = 5;
    for (int trial = 0; trial < 60; ++trial) {
      Bytes damaged = jpeg;
      for (int k = 0; k < 4; ++k) {
        // A fixed linear congruential generator, so each run flips the same four bits in each of
        // the 60 copies; the high bits choose the byte and the low three the bit.
        seed = seed * 1103515245u + 12345u;
        damaged[(seed >> 8) % damaged.size()] ^= static_cast<std::uint8_t>(1u << (seed % 8));
      }
      const Outcome run = DecodeImage(damaged, JPEG_CS_RGB);
      EXPECT_TRUE(run.code == rc::kDone || run.code == rc::kWrapperFailure || run.code == rc::kJpegFailure)
          << std::hex << run.code;
      if (run.code == rc::kDone) {
        EXPECT_EQ(run.output.size(), full);
      }
    }
  }
  // Empty input: DCDDecode reports 0 and DecodeImage finds no header.
  EXPECT_EQ(Dcd({}, 0).code, 0);
  EXPECT_EQ(DecodeImage({}, JPEG_CS_RGB).code, rc::kWrapperFailure);
}

TEST(DctFilters, StreamFailures) {
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(40, 40, 3), 40, 40, 3, JCS_RGB);
  // An arbitrary code that each failing call must pass back unchanged.
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  std::uint32_t w = 1, h = 2, comps = 3, bits = 4;
  JPEG_COLOR_SPACE space = JPEG_CS_CMYK;
  {
    RecordingStream in(jpeg), out;
    in.FailCall("Seek", 1, code);
    // When the first seek fails, nothing is decoded and that code comes back as the result.
    EXPECT_EQ(DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB), code);
    EXPECT_TRUE(out.Written().empty());
    EXPECT_EQ(DCT_GetStreamInfo(&in, 0, w, h, comps, bits, space), 0) << "only the first seek fails";
    in.FailCall("Seek", 3, code);
    EXPECT_EQ(DCT_GetStreamInfo(&in, 0, w, h, comps, bits, space), code);
  }
  {
    // A failing write: the rows already written stay, the code is returned.
    RecordingStream in(jpeg), out;
    out.FailCall("Write", 5, code);
    EXPECT_EQ(DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB), code);
    // Of the 40 rows of 120 bytes, 39 remain in the output before the failing write ends the
    // decode.
    EXPECT_EQ(out.Written().size(), 40u * 3 * 39);
    RecordingStream in2(jpeg), out2;
    out2.FailCall("Write", 5, code);
    EXPECT_EQ(DCDDecode(&out2, &in2, 1), 0);
  }
  {
    // A read failing with anything but end-of-data ends the data there: no
    // header, or an image completed from what came before, and the code.
    jpegtest::EncodeOptions best;
    best.quality = 100;
    const Bytes big = jpegtest::LibjpegEncode(jpegtest::TestPicture(300, 300, 3), 300, 300, 3, JCS_RGB, best);
    // Reads come in 4096-byte blocks, so the third read still falls inside this file and cuts it
    // short of its end.
    ASSERT_GT(big.size(), 3u * 4096);
    RecordingStream in(big), out;
    in.FailCall("Read", 1, code, true);
    // A failure on the very first read leaves no header at all, which is reported as a wrapper
    // failure rather than the read's code.
    EXPECT_EQ(DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB), rc::kWrapperFailure);
    RecordingStream in2(big), out2;
    in2.FailCall("Read", 3, code, true);
    EXPECT_EQ(DCT_DecodeImage(&out2, &in2, 0, JPEG_CS_RGB), code);
    // Failing later still yields all 300 x 300 x 3 bytes, filled in past the cut, while the read's
    // own code is returned.
    EXPECT_EQ(out2.Written().size(), 300u * 300 * 3);
  }
  {
    const Bytes pixels = jpegtest::TestPicture(40, 40, 3);
    RecordingStream in(Bytes(pixels.begin(), pixels.end() - 1)), out;  // one byte short
    // One byte short of 40 x 40 x 3: the last row read ends the data, and the platform's
    // end-of-data code comes back.
    EXPECT_EQ(DCT_Encode(&out, &in, 40, 40, 3, 75), pdfcodecs::platform::rc::kEndOfData);
    RecordingStream in2(pixels), out2;
    out2.FailCall("Write", 1, code);
    EXPECT_EQ(DCT_Encode(&out2, &in2, 40, 40, 3, 75), code);
  }
}

TEST(DctFilters, EndOfDataRereadRule) {
  // A reader whose last short read is answered with end-of-data and the
  // count; the filter asks again for exactly that count.
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(50, 30, 1), 50, 30, 1, JCS_GRAYSCALE);
  RecordingStream in(jpeg), out;
  ASSERT_EQ(DCT_DecodeImage(&out, &in, 0, JPEG_CS_GRAYSCALE), rc::kDone);
  const auto& calls = in.Calls();
  std::vector<std::int64_t> reads;
  for (const auto& call : calls)
    if (call.op == "Read") reads.push_back(call.arg);
  // The picture is small enough to fit in one 4096-byte block, so the modulus is its whole size:
  // the first read asks for a full block, and the second asks again for just the count the first
  // reported.
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0], 4096);
  EXPECT_EQ(reads[1], static_cast<std::int64_t>(jpeg.size() % 4096));
  // The reader ends up having consumed every byte of the stream.
  EXPECT_EQ(in.ReadEnd(), jpeg.size());
}

TEST(DctFilters, OutOfMemoryIsReportedAndNothingLeaks) {
  const Bytes jpeg = jpegtest::LibjpegEncode(jpegtest::TestPicture(24, 24, 3), 24, 24, 3, JCS_RGB);
  const auto expected = jpegtest::SwapRedBlue(jpegtest::LibjpegDecode(jpeg).pixels);
  const std::int64_t live = mk_testing::LiveBlocks();
  // Fails the 1st, 2nd, 3rd and later allocations until one run gets through; every run before it
  // must report an out-of-memory code, and 50 tries bound the loop.
  for (std::uint64_t n = 1;; ++n) {
    QKMemoryReader in(jpeg.data(), jpeg.size());
    DSizedMemoryBlock out;
    mk_testing::FailNthAllocation(n);
    const QKRESULT code = DCT_DecodeImage(&out, &in, 0, JPEG_CS_RGB);
    // Injection is switched off straight after the call, so the checks' own allocations cannot
    // fail.
    mk_testing::FailNthAllocation(0);
    if (code == rc::kDone) {
      ASSERT_EQ(out.GetSize(), static_cast<std::int64_t>(expected.size()));
      break;
    }
    // Ours, or the output stream's own when its growth fails.
    EXPECT_TRUE(code == rc::kOutOfMemory || code == pdfcodecs::platform::rc::kOutOfMemory) << n;
    ASSERT_LT(n, 50u);
  }
  // The live block count returning to its starting value shows that no failed run left anything
  // allocated.
  EXPECT_EQ(mk_testing::LiveBlocks(), live);
}

}  // namespace
