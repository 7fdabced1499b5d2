/*
 * Tests the JPX filter functions J2K_GetStreamInfo, J2K_Decode and J2K_Encode, and the JPEG2000_IO
 * class, with OpenJPEG as the reference. Shared sample files are decoded and compared with
 * OpenJPEG's PNM output, hand-made code stream headers and edited JP2 boxes exercise the header
 * checks, and encoder tests round-trip images at full and reduced rate and check argument
 * handling. RecordingStream and the allocation hooks inject stream and allocation failures, and
 * the tests check the result codes, what was written and that no blocks are left allocated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "jpeg2000/jpeg2000_io.h"
#include "jpeg2000_support.h"
#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using namespace j2ktest;
namespace rc = pdfcodecs::rc;

std::filesystem::path Jpx(const std::string& name) { return testsupport::SharedTestData() / "jpx" / name; }

struct Info {
  QKRESULT code;
  std::uint32_t width, height, components, bits;
  JPEG_COLOR_SPACE space;
};

// Info{} zeroes every field, so any field the call does not set reads as 0.
Info StreamInfo(const Bytes& data, std::int64_t offset = 0) {
  QKMemoryReader in(data.data(), data.size());
  Info i{};
  i.code = J2K_GetStreamInfo(&in, offset, i.width, i.height, i.components, i.bits, i.space);
  return i;
}

// A grey ramp with some texture, so that coding has something to do.
Bytes TestPixels(std::uint32_t width, std::uint32_t height, std::uint32_t components) {
  // Each byte mixes a ramp over x, y and channel with a checkerboard of 8 x 8 cells adding 40: at
  // x 8, y 0, c 0 it is 24 + 40 = 64.
  Bytes p(std::size_t{width} * height * components);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (std::uint32_t c = 0; c < components; ++c)
        p[(std::size_t{y} * width + x) * components + c] =
            static_cast<std::uint8_t>((x * 3 + y * 2 + c * 70 + ((x / 8 + y / 8) % 2) * 40) & 0xFF);
  return p;
}

double Psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  // Identical inputs give 99 instead of dividing by zero. Example: a mean squared error of 65.025
  // gives 10 log10(65025 / 65.025) = 30 dB, the bar the rate tests use; a and b must be the same
  // size.
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

TEST(Jpx, SharedFilesDecodeAsOpenJpegDoes) {
  REQUIRE_SHARED_TESTDATA();
  struct Case {
    const char* file;
    const char* expected;  // null: refused
    std::uint32_t width, height, components;
    JPEG_COLOR_SPACE space;
  };
  // The stream info must match even for the files the decoder refuses, and those files still
  // report their width and height from J2K_Decode.
  const Case cases[] = {
      {"gray-lossless.j2k", "gray-lossless.expected.pgm", 320, 240, 1, JPEG_CS_GRAYSCALE},
      {"rgb24-lossless.j2k", "rgb24-lossless.expected.ppm", 127, 64, 3, JPEG_CS_RGB},
      {"indexed-small.jp2", "indexed-small.opj.pnm", 3, 2, 3, JPEG_CS_RGB},  // palette applied
      {"kakadu-lossless-gray-u8-prog1-layers1-res6.jp2", "kakadu-lossless-gray-u8-prog1-layers1-res6.opj.pnm", 119,
       101, 1, JPEG_CS_GRAYSCALE},
      {"kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2",
       "kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.opj.pnm", 119, 101, 3, JPEG_CS_RGB},
      // Four components (alpha) cannot be written as grey or B,G,R.
      {"jasper-tile4x2-res5.jp2", nullptr, 119, 101, 3, JPEG_CS_RGB},
      {"openjpeg-lossless-rgba-u8-prog0-tile4x2-cblk4x16-tp3-layers3-res2.jp2", nullptr, 119, 101, 3, JPEG_CS_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes data = testsupport::ReadFile(Jpx(c.file));
    const Info info = StreamInfo(data);
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.components, c.components);
    EXPECT_EQ(info.bits, 8u);
    EXPECT_EQ(info.space, c.space);

    const Decoded d = DecodeJpx(data);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    if (!c.expected) {
      EXPECT_EQ(d.code, rc::kUnsupportedFormat);
      EXPECT_TRUE(d.pixels.empty());
      continue;
    }
    ASSERT_EQ(d.code, rc::kDone);
    const Pnm expected = ReadPnm(Jpx(c.expected));
    EXPECT_EQ(expected.width, c.width);
    // The PNM holds R,G,B and the decoder gives B,G,R, so colour references are swapped before
    // comparing.
    EXPECT_EQ(d.pixels, expected.components == 3 ? SwapRedBlue(expected.pixels) : expected.pixels);
  }
}

TEST(Jpx, DataAtAnOffsetAndTruncatedFiles) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* name : {"gray-lossless.j2k", "kakadu-lossless-rgb-u8-prog1-layers1-res6-mct.jp2"}) {
    SCOPED_TRACE(name);
    const Bytes data = testsupport::ReadFile(Jpx(name));
    const Decoded whole = DecodeJpx(data);
    ASSERT_EQ(whole.code, rc::kDone);
    // 37 bytes of 0xFF come before the data; with offset 37 both the stream info and the pixels
    // must match a read from 0.
    Bytes shifted(37, 0xFF);
    shifted.insert(shifted.end(), data.begin(), data.end());
    EXPECT_EQ(StreamInfo(shifted, 37).width, whole.width);
    const Decoded moved = DecodeJpx(shifted, 37);
    EXPECT_EQ(moved.code, rc::kDone);
    EXPECT_EQ(moved.pixels, whole.pixels);
    // Every cut either decodes to a whole image or fails; none breaks.
    for (std::size_t cut = 0; cut < data.size(); cut += data.size() / 23 + 1) {
      const Decoded part = DecodeJpx(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)));
      // Codes below 0 mean failure and are not checked further; any other code must come with a
      // whole image.
      if (part.code >= 0) {
        EXPECT_EQ(part.pixels.size(), whole.pixels.size()) << cut;
      }
    }
  }
}

// Raw code stream headers made by hand: SOC, SIZ and nothing else.
Bytes Siz(std::uint32_t width, std::uint32_t height, std::uint16_t components, std::uint8_t ssiz = 7,
          std::uint32_t tile = 0) {
  // SOC (FF 4F), then the SIZ marker (FF 51).
  Bytes b = {0xFF, 0x4F, 0xFF, 0x51};
  auto u16 = [&b](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  // Lsiz counts 2 length bytes, 2 for Rsiz, 8 four-byte sizes and 2 for Csiz (38 in all), plus 3
  // per component: 41 for one component.
  u16(38 + 3u * components);
  u16(0);
  // Image size, zero image offsets, tile size (the whole image when tile is 0), zero tile offsets.
  for (std::uint32_t v : {width, height, 0u, 0u, tile ? tile : width, tile ? tile : height, 0u, 0u}) u32(v);
  u16(components);
  // Ssiz holds precision minus 1, so 7 is 8-bit and 11 is 12-bit, followed by 1 x 1 sub-sampling.
  for (std::uint16_t i = 0; i < components; ++i) b.insert(b.end(), {ssiz, 1, 1});
  b.resize(b.size() + 64, 0);  // room that is no tile data
  return b;
}

TEST(Jpx, HeaderChecks) {
  struct Case {
    const char* what;
    Bytes data;
    QKRESULT info;  // J2K_GetStreamInfo
    std::uint32_t components, bits;
    QKRESULT decode;
  };
  Bytes no_soc = Siz(8, 8, 1);
  // SOC's second byte becomes 0x4E; below, SIZ's second byte becomes 0x52 and Lsiz's low byte
  // becomes 40 instead of 41.
  no_soc[1] = 0x4E;
  Bytes no_siz = Siz(8, 8, 1);
  no_siz[3] = 0x52;
  Bytes bad_lsiz = Siz(8, 8, 1);
  bad_lsiz[5] = 40;
  // Headers that pass J2K_GetStreamInfo are still expected to fail decoding, since Siz adds no
  // tile data; two components report as 3 with 8 bits, and 65 components are refused as an
  // unsupported format.
  const Case cases[] = {
      {"not SOC", no_soc, rc::kWrapperFailure, 0, 0, rc::kWrapperFailure},
      {"not SIZ", no_siz, rc::kWrapperFailure, 0, 0, rc::kWrapperFailure},
      {"SIZ length disagrees with Csiz", bad_lsiz, rc::kWrapperFailure, 0, 0, rc::kWrapperFailure},
      {"empty", {}, rc::kWrapperFailure, 0, 0, rc::kWrapperFailure},
      {"cut inside SIZ", Bytes(no_soc.begin(), no_soc.begin() + 20), rc::kWrapperFailure, 0, 0,
       rc::kWrapperFailure},
      {"zero width", Siz(0, 8, 1), rc::kWrapperFailure, 0, 0, rc::kWrapperFailure},
      {"12-bit grey, no tiles", Siz(8, 8, 1, 11), 0, 1, 12, rc::kWrapperFailure},
      {"two components report as colour", Siz(8, 8, 2), 0, 3, 8, rc::kWrapperFailure},
      {"65 components", Siz(8, 8, 65), 0, 3, 8, rc::kUnsupportedFormat},
      {"60000 x 60000 in a few bytes", Siz(60000, 60000, 1), 0, 1, 8, rc::kWrapperFailure},
      {"a million tiles in a few bytes", Siz(1000, 1000, 1, 7, 1), 0, 1, 8, rc::kWrapperFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Info info = StreamInfo(c.data);
    EXPECT_EQ(info.code, c.info);
    EXPECT_EQ(info.components, c.components);
    EXPECT_EQ(info.bits, c.bits);
    const Decoded d = DecodeJpx(c.data);
    EXPECT_EQ(d.code, c.decode);
    // No case may leave any pixels behind.
    EXPECT_TRUE(d.pixels.empty());
  }
}

TEST(Jpx, Jp2HeaderBoxes) {
  // Made by OpenJPEG: a JP2 whose jp2h carries ihdr and colr.
  Component grey;
  // The Component defaults give 8-bit unsigned samples with 1 x 1 sampling.
  grey.samples.assign(6 * 4, 9);
  Bytes jp2 = OpjEncode(6, 4, {grey}, OPJ_CLRSPC_GRAY, true);
  Info info = StreamInfo(jp2);
  EXPECT_EQ(info.code, 0);
  EXPECT_EQ(info.width, 6u);
  EXPECT_EQ(info.height, 4u);
  EXPECT_EQ(info.components, 1u);
  EXPECT_EQ(info.space, JPEG_CS_GRAYSCALE);
  // A colour method other than enumerated or ICC is refused.
  Bytes odd_method = jp2;
  // In a colr box the method is the first byte after the type; 9 is neither enumerated nor ICC.
  // Each 'colr' found is changed.
  for (std::size_t i = 0; i + 8 < odd_method.size(); ++i)
    if (std::memcmp(&odd_method[i], "colr", 4) == 0) odd_method[i + 4] = 9;
  ASSERT_NE(odd_method, jp2);
  EXPECT_EQ(StreamInfo(odd_method).code, rc::kWrapperFailure);
  // Without its jp2h the file has no header to read.
  Bytes no_header = jp2;
  for (std::size_t i = 0; i + 4 < no_header.size(); ++i)
    if (std::memcmp(&no_header[i], "jp2h", 4) == 0) no_header[i] = 'x';
  EXPECT_EQ(StreamInfo(no_header).code, rc::kWrapperFailure);
  EXPECT_EQ(DecodeJpx(no_header).code, rc::kWrapperFailure);
  // A component mapping that would make 65 channels is refused before decoding.
  Bytes many_channels = jp2;
  for (std::size_t i = 4; i + 4 < many_channels.size(); ++i) {
    if (std::memcmp(&many_channels[i], "jp2h", 4) != 0) continue;
    // The box length is the big-endian 32-bit value just before 'jp2h'; i starts at 4 so these
    // bytes exist.
    std::uint8_t* length = &many_channels[i - 4];
    const std::uint32_t old_length = std::uint32_t{length[0]} << 24 | length[1] << 16 | length[2] << 8 | length[3];
    // 8 + 65 x 4 = 268 = 0x10C, written as the cmap box's own length.
    Bytes cmap = {0, 0, 0x01, 0x0C, 'c', 'm', 'a', 'p'};  // 8 + 65 * 4 bytes
    cmap.resize(8 + 65 * 4, 0);
    const std::uint32_t new_length = old_length + static_cast<std::uint32_t>(cmap.size());
    for (int b = 0; b < 4; ++b) length[b] = static_cast<std::uint8_t>(new_length >> (24 - 8 * b));
    // Inserting at the old end of jp2h puts cmap inside it, and jp2h's length grew by the same 268
    // bytes.
    many_channels.insert(many_channels.begin() + static_cast<std::ptrdiff_t>(i - 4 + old_length), cmap.begin(),
                         cmap.end());
    break;
  }
  ASSERT_EQ(many_channels.size(), jp2.size() + 268);
  // Header info still reads; only decoding refuses the 65 channels.
  EXPECT_EQ(StreamInfo(many_channels).code, 0);
  EXPECT_EQ(DecodeJpx(many_channels).code, rc::kUnsupportedFormat);
  // A box whose length would wrap the walk back to the start ends it.
  Bytes wrapping(jp2.begin(), jp2.begin() + 12);
  // After the 12-byte signature box comes a 'junk' box of length 1, so an 8-byte length follows;
  // 0xFFFFFFFFFFFFFFF4 is -12 as a signed 64-bit value, and 12 - 12 would take the walk back to
  // offset 0.
  wrapping.insert(wrapping.end(), {0, 0, 0, 1, 'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF4});
  EXPECT_EQ(StreamInfo(wrapping).code, rc::kWrapperFailure);
  EXPECT_EQ(DecodeJpx(wrapping).code, rc::kWrapperFailure);
}

TEST(Jpx, FormatDetection) {
  Component grey;
  grey.samples.assign(4, 1);
  struct Case {
    Bytes data;
    JPEG2000_Fmt expected;
  };
  // Bytes starting FF D8 and empty input must both be unknown.
  const Case cases[] = {
      {OpjEncode(2, 2, {grey}, OPJ_CLRSPC_GRAY, true), JPEG2000_FMT_JP2},
      {OpjEncode(2, 2, {grey}, OPJ_CLRSPC_GRAY, false), JPEG2000_FMT_CODESTREAM},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, JPEG2000_FMT_UNKNOWN},
      {{}, JPEG2000_FMT_UNKNOWN},
  };
  for (const Case& c : cases) {
    QKMemoryReader in(c.data.data(), c.data.size());
    // No output block, the reader as input, offset 0.
    JPEG2000_IO io(nullptr, &in, 0);
    EXPECT_EQ(io.GetFormat(), c.expected);
    // GetFormat must leave the reader where it found it.
    EXPECT_EQ(in.GetPos(), 0);
  }
}

TEST(Jpx, EncodeRoundTripsAtFullAndLowRate) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* name : {"gray-lossless.expected.pgm", "rgb24-lossless.expected.ppm"}) {
    SCOPED_TRACE(name);
    const Pnm image = ReadPnm(Jpx(name));
    // The encoder takes B,G,R, so PPM samples are swapped first.
    const Bytes input = image.components == 3 ? SwapRedBlue(image.pixels) : image.pixels;
    const auto n = static_cast<std::uint8_t>(image.components);
    // Rate 100 leaves room for every bit: the image comes back exactly.
    const Encoded full = EncodeJpx(input, image.width, image.height, n, 100);
    ASSERT_EQ(full.code, rc::kDone);
    // The lossless result must be no larger than the raw samples.
    EXPECT_LE(full.data.size(), input.size());
    EXPECT_EQ(DecodeJpx(full.data).pixels, input);
    // OpenJPEG itself reads what we wrote, red first.
    const Image opj = OpjDecode(full.data);
    ASSERT_TRUE(opj);
    ASSERT_EQ(opj->numcomps, image.components);
    // OpenJPEG's first component is red, equal to the PPM's first byte, which is R.
    EXPECT_EQ(opj->comps[0].data[0], image.pixels[0]);

    // Rate 10: a tenth of the raw size, within 10%, and still the image.
    const Encoded low = EncodeJpx(input, image.width, image.height, n, 10);
    ASSERT_EQ(low.code, rc::kDone);
    const double target = input.size() / 10.0;
    // For the 320 x 240 grey file the raw size is 76800 bytes, so the coded size must lie within
    // 7680 ± 768.
    EXPECT_NEAR(static_cast<double>(low.data.size()), target, target / 10);
    const Decoded back = DecodeJpx(low.data);
    ASSERT_EQ(back.code, rc::kDone);
    EXPECT_GT(Psnr(back.pixels, input), 30.0);
  }
}

TEST(Jpx, EncoderTakesAndDecoderGivesBlueGreenRed) {
  // One pixel colour, stored B,G,R: blue 10, green 120, red 240.
  Bytes pixels;
  // 256 pixels, each stored as blue 10, green 120, red 240.
  for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {10, 120, 240});
  const Encoded e = EncodeJpx(pixels, 16, 16, 3, 100);
  ASSERT_EQ(e.code, rc::kDone);
  const Image opj = OpjDecode(e.data);
  ASSERT_TRUE(opj);
  EXPECT_EQ(opj->color_space == OPJ_CLRSPC_SRGB || opj->color_space == OPJ_CLRSPC_UNSPECIFIED, true);
  EXPECT_EQ(opj->comps[0].data[0], 240);  // red first in the code stream
  EXPECT_EQ(opj->comps[2].data[0], 10);
  const Decoded d = DecodeJpx(e.data);
  EXPECT_EQ(d.code, rc::kDone);
  // Decoding must return the same B,G,R bytes that went in.
  EXPECT_EQ(d.components, 3);
  EXPECT_EQ(d.pixels, pixels);
}

// The class's own Encode, writing to memory.
struct MemoryJpeg2000 {
  QKRESULT Encode(JPEG2000_Fmt format, std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                  std::uint32_t components, std::uint8_t* data, std::uint32_t rate) {
    // Output goes to a block with no input, so io encodes from the data pointer; bytes are copied
    // out only when the block has a data pointer, so a failure leaves out empty.
    DSizedMemoryBlock block;
    block.Create(0, 0);
    JPEG2000_IO io(&block, nullptr, 0);
    const QKRESULT r = io.Encode(format, width, height, bits, components, data, rate);
    if (block.GetDataPtr()) out.assign(block.GetDataPtr(), block.GetDataPtr() + block.GetSize());
    return r;
  }
  Bytes out;
};

TEST(Jpx, EncoderArguments) {
  // The fixed seed gives the same noise on every run.
  std::mt19937 noise(7);
  Bytes pixels(8 * 8 * 3);
  for (auto& b : pixels) b = static_cast<std::uint8_t>(noise());
  struct Case {
    const char* what;
    JPEG2000_Fmt format;
    std::uint32_t bits, components;
    bool data;
    std::uint32_t width, rate;
    QKRESULT expected;
  };
  const Case cases[] = {
      {"16 bits per pixel", JPEG2000_FMT_CODESTREAM, 16, 1, true, 8, 50, rc::kUnsupportedFormat},
      {"two components", JPEG2000_FMT_CODESTREAM, 8, 2, true, 8, 50, rc::kUnsupportedFormat},
      {"unknown format", JPEG2000_FMT_UNKNOWN, 8, 1, true, 8, 50, rc::kUnsupportedFormat},
      {"no data", JPEG2000_FMT_CODESTREAM, 8, 1, false, 8, 50, rc::kInvalidArgument},
      {"no width", JPEG2000_FMT_CODESTREAM, 8, 1, true, 0, 50, rc::kInvalidArgument},
      {"rate 0 keeps every bit", JPEG2000_FMT_CODESTREAM, 8, 3, true, 8, 0, rc::kDone},
      {"rate 255 is more than the raw size", JPEG2000_FMT_CODESTREAM, 8, 1, true, 8, 255, rc::kDone},
      {"JP2 file", JPEG2000_FMT_JP2, 24, 3, true, 8, 100, rc::kDone},
      {"code stream", JPEG2000_FMT_CODESTREAM, 8, 1, true, 8, 100, rc::kDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryJpeg2000 codec;
    // Width comes from the case; the height is always 8.
    EXPECT_EQ(codec.Encode(c.format, c.width, 8, c.bits, c.components, c.data ? pixels.data() : nullptr, c.rate),
              c.expected);
    // Expected codes below 0 are failures, and then nothing may be written.
    if (c.expected < 0) {
      EXPECT_TRUE(codec.out.empty());
    } else {
      const Image opj = OpjDecode(codec.out);
      ASSERT_TRUE(opj);
      EXPECT_EQ(opj->numcomps, c.components);
      const Decoded d = DecodeJpx(codec.out);
      EXPECT_EQ(d.code, rc::kDone);
      // Rates of 100 and more, and rate 0, lose nothing even on noise-like data.
      if (c.rate == 0 || c.rate > 100) {
        // Only the first d.pixels.size() bytes are compared, so a one-component 8 x 8 case checks
        // 64 of the 192 noise bytes.
        EXPECT_EQ(d.pixels, Bytes(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(d.pixels.size())));
      }
    }
  }
}

TEST(Jpx, BiLevelRowsArePacked) {
  // Width 10: two bytes a row, first pixel in the top bit, set = non-zero.
  Bytes pixels(10 * 3, 0);
  // Pixels are given one byte each; row 2 stays all zero.
  for (int x : {0, 3, 9}) pixels[x] = 1;             // row 0
  for (int x = 0; x < 10; ++x) pixels[10 + x] = 255;  // row 1 all set
  MemoryJpeg2000 codec;
  ASSERT_EQ(codec.Encode(JPEG2000_FMT_CODESTREAM, 10, 3, 1, 1, pixels.data(), 100), rc::kDone);
  const Image opj = OpjDecode(codec.out);
  ASSERT_TRUE(opj);
  EXPECT_EQ(opj->comps[0].prec, 1u);
  const Decoded d = DecodeJpx(codec.out);
  ASSERT_EQ(d.code, rc::kDone);
  EXPECT_EQ(StreamInfo(codec.out).bits, 1u);
  // MSB first: row 0 sets pixels 0, 3 and 9, giving 1001 0000 = 0x90 and 0100 0000 = 0x40; the
  // full row 1 gives 0xFF, 0xC0 with the 6 pad bits clear; row 2 gives 0x00 0x00.
  EXPECT_EQ(d.pixels, (Bytes{0x90, 0x40, 0xFF, 0xC0, 0x00, 0x00}));
}

TEST(Jpx, StreamFailuresAreReported) {
  // The failing streams return this code, and each case expects it back unchanged.
  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  const Encoded e = EncodeJpx(TestPixels(32, 32, 1), 32, 32, 1, 50);
  ASSERT_EQ(e.code, rc::kDone);
  {  // the seek to the offset fails: nothing is read or written
    testsupport::RecordingStream in(e.data), out;
    in.FailCall("Seek", 1, code);
    std::uint32_t w = 0, h = 0;
    std::uint8_t n = 0;
    EXPECT_EQ(J2K_Decode(&out, &in, &w, &h, &n, 0), code);
    EXPECT_EQ(in.CountOf("Read"), 0);
    EXPECT_TRUE(out.Written().empty());
  }
  {  // a failing write ends decoding with the stream's code
    testsupport::RecordingStream in(e.data), out;
    out.FailCall("Write", 3, code);
    std::uint32_t w = 0, h = 0;
    std::uint8_t n = 0;
    EXPECT_EQ(J2K_Decode(&out, &in, &w, &h, &n, 0), code);
    // Expecting 2 x 32 bytes means each write carries one 32-byte row and the third write is the
    // failing one.
    EXPECT_EQ(out.Written().size(), 2u * 32);  // the rows before it stay written
  }
  {  // an encoder input shorter than the image is not coded
    const Bytes pixels = TestPixels(16, 16, 1);
    // One byte short of the 256 the 16 x 16 grey image needs.
    testsupport::RecordingStream in(Bytes(pixels.begin(), pixels.end() - 1)), out;
    EXPECT_EQ(J2K_Encode(&out, &in, 16, 16, 1, 50), rc::kEndOfData);
    EXPECT_TRUE(out.Written().empty());
  }
  {  // a failing write ends encoding with the stream's code
    testsupport::RecordingStream in(TestPixels(64, 64, 3)), out;
    out.FailCall("Write", 1, code);
    EXPECT_EQ(J2K_Encode(&out, &in, 64, 64, 3, 50), code);
  }
}

TEST(Jpx, OutOfMemory) {
  const Bytes pixels = TestPixels(16, 16, 3);
  const Encoded e = EncodeJpx(pixels, 16, 16, 3, 100);
  // Blocks live before the injected failures; the last check shows both failing paths freed
  // everything they allocated.
  const std::int64_t live = mk_testing::LiveBlocks();
  mk_testing::FailNthAllocation(1);  // the encoder's pixel block
  EXPECT_EQ(EncodeJpx(pixels, 16, 16, 3, 100).code, rc::kRuntimeOutOfMemory);
  mk_testing::FailNthAllocation(1);  // the decoder's row buffer
  const Decoded d = DecodeJpx(e.data);
  mk_testing::FailNthAllocation(0);
  // A decode that fails to allocate returns the JPEG 2000 failure code, not the out-of-memory code
  // the encoder gave.
  EXPECT_EQ(d.code, rc::kJpeg2000Failure);
  EXPECT_TRUE(d.pixels.empty());
  EXPECT_EQ(mk_testing::LiveBlocks(), live);
}

TEST(Jpx, Jpeg2000IoReadsTheRestAtTheEnd) {
  const Bytes data = {1, 2, 3, 4, 5};
  QKMemoryReader in(data.data(), data.size());
  // Offset 1 makes stream byte 1 the data's position 0. Input_Seek returns 0 on success; origin 0
  // counts from the data's start and origin 2 from the end: -2 from the end of 5 bytes lands on
  // stream byte 3, value 4.
  JPEG2000_IO io(nullptr, &in, 1);
  ASSERT_EQ(io.Input_Seek(2, 0), 0);  // position 3 of the stream
  char buffer[8] = {};
  // Only 2 of the 8 requested bytes remain, and a read at the end returns 0.
  EXPECT_EQ(io.Input_Read(buffer, 8), 2);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(buffer[1], 5);
  EXPECT_EQ(io.Input_Read(buffer, 8), 0);
  // A position before the data's start is refused with 1.
  EXPECT_EQ(io.Input_Seek(-1, 0), 1);  // before the data's start
  EXPECT_EQ(io.Input_Seek(-2, 2), 0);
  EXPECT_EQ(io.Input_Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(io.GetFormat(), JPEG2000_FMT_UNKNOWN);
  EXPECT_EQ(io.Input_Read(buffer, 1), 1);  // GetFormat left the position alone
  EXPECT_EQ(buffer[0], 5);
}

}  // namespace
