// DJFIFDecoder against libjpeg's own decode of the same files in component
// form (no colour conversion, replicated chroma, the fast integer inverse
// DCT): files libjpeg's compressor makes here, and the shared real files.
#include "pdfcodecs/jpeg/jfif_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "jpeg/jfif/jfif_idct.h"
#include "libjpeg_reference.h"
#include "pdfcodecs/result_codes.h"
#include "test_data.h"

namespace {

using jpegtest::Bytes;
namespace rc = pdfcodecs::rc;

// Holds the outcome of DecodeOwn. The size and error counts are read from the decoder after the
// loop ends, whatever stopped it.
struct OwnDecode {
  QKRESULT result = 0;  // the last answer of ProcessDecode
  std::uint32_t width = 0, height = 0, components = 0;
  std::uint32_t data_errors = 0;
  Bytes pixels;
};

// Feeds in_chunk bytes per SetInputBuffer and drains into linear buffers of
// out_chunk bytes (0: one buffer for the whole image).
OwnDecode DecodeOwn(const Bytes& file, std::size_t in_chunk = 0, std::size_t out_chunk = 0) {
  OwnDecode out;
  DJFIFDecoder d;
  // Header segments are applied and the image is decoded, so ProcessDecode runs through to pixels.
  d.SetFlags(0xFF, DJFIFDecoder::kFlagApplySegments | DJFIFDecoder::kFlagDecodeImage);
  // An in_chunk of 0 hands over the whole file in one buffer.
  if (in_chunk == 0) in_chunk = file.size();
  std::size_t fed = 0, total = 0;
  Bytes chunk;
  bool have_output = false;
  auto feed = [&] {
    const std::size_t n = std::min(in_chunk, file.size() - fed);
    d.SetInputBuffer(const_cast<unsigned char*>(file.data() + fed), static_cast<std::uint32_t>(n), 0xFFFFFFFF);
    fed += n;
  };
  feed();
  // The guard caps the number of calls, so a decoder that keeps repeating the same request ends
  // the test instead of hanging it.
  for (int guard = 0; guard < 100000000; ++guard) {
    const QKRESULT r = d.ProcessDecode();
    out.result = r;
    // Once every byte has been fed, a further request for input ends the loop with kJfifNeedInput
    // left in result, which the truncated-file tests check.
    if (r == rc::kJfifNeedInput) {
      if (fed == file.size()) break;
      feed();
    } else if (r == rc::kJfifNeedOutput) {
      if (!have_output) {
        d.InitLinearOutputBuffer();
        total = std::size_t{d.WidthImage()} * d.HeightImage() * d.GetComponentsCount();
        have_output = true;
      } else {
        out.pixels.insert(out.pixels.end(), chunk.begin(), chunk.end());
      }
      // The next chunk size is out_chunk, or everything left, and never more than the bytes still
      // missing. The inner min keeps the subtraction from wrapping. With total 100, out_chunk 7
      // and 98 bytes kept, n is 2.
      const std::size_t n = std::min(out_chunk ? out_chunk : total, total - std::min(total, out.pixels.size()));
      // At least one byte is allocated, so chunk.data() points at storage even when n is 0.
      chunk.assign(std::max<std::size_t>(n, 1), 0);
      d.SetOutputBuffer(chunk.data(), static_cast<unsigned int>(n));
    } else {
      break;
    }
  }
  // The last chunk was never reported full, so only as many of its bytes as the image still lacks
  // are kept. With one-byte chunks after a truncated input, that last byte may not have been
  // written.
  if (have_output) {
    const std::size_t rest = std::min(chunk.size(), total - std::min(total, out.pixels.size()));
    out.pixels.insert(out.pixels.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(rest));
  }
  out.width = d.WidthImage();
  out.height = d.HeightImage();
  out.components = d.GetComponentsCount();
  out.data_errors = d.GetDataErrors();
  return out;
}

int MaxDifference(const Bytes& a, const Bytes& b) {
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

// Our decode matches libjpeg's within rounding of the two transforms.
void ExpectMatchesLibjpeg(const Bytes& file, const std::string& name) {
  const jpegtest::Decoded ref = jpegtest::LibjpegDecodeComponents(file);
  ASSERT_TRUE(ref.ok) << name;
  const OwnDecode own = DecodeOwn(file);
  EXPECT_EQ(own.result, rc::kJfifFinished) << name;
  // A shape mismatch stops the check here, before any pixel comparison.
  ASSERT_EQ(own.width, std::uint32_t(ref.width)) << name;
  ASSERT_EQ(own.height, std::uint32_t(ref.height)) << name;
  ASSERT_EQ(own.components, std::uint32_t(ref.components)) << name;
  ASSERT_EQ(own.pixels.size(), ref.pixels.size()) << name;
  const double psnr = jpegtest::Psnr(own.pixels, ref.pixels);
  const int worst = MaxDifference(own.pixels, ref.pixels);
  // One summary line per file goes to stdout, so the actual margins show in the test log.
  std::printf("  %-28s %5u x %-5u %u comp  max diff %2d  PSNR %5.1f dB\n", name.c_str(), own.width, own.height,
              own.components, worst, psnr);
  EXPECT_GE(psnr, 40.0) << name;
  EXPECT_LE(worst, 8) << name;
}

// Describes a picture libjpeg encodes for these tests: a name for Find, the size and component
// count of the test picture, the colour space it is given in, and the encoder options.
struct Generated {
  const char* name;
  int width, height, components;
  J_COLOR_SPACE in_space;
  jpegtest::EncodeOptions options;
};

jpegtest::EncodeOptions Sampling(int h, int v) {
  jpegtest::EncodeOptions o;
  o.h_sampling = h;
  o.v_sampling = v;
  return o;
}
jpegtest::EncodeOptions Progressive(int h, int v) {
  jpegtest::EncodeOptions o = Sampling(h, v);
  o.progressive = true;
  return o;
}
jpegtest::EncodeOptions Restarts(int mcus) {
  jpegtest::EncodeOptions o;
  o.restart_mcus = mcus;
  return o;
}
jpegtest::EncodeOptions Quality(int q) {
  jpegtest::EncodeOptions o;
  o.quality = q;
  return o;
}
// Keeps 1x1 sampling and sets the colour space written to the file, as the RGB and CMYK entries
// need.
jpegtest::EncodeOptions ColourSpace(J_COLOR_SPACE s) {
  jpegtest::EncodeOptions o = Sampling(1, 1);
  o.jpeg_space = s;
  return o;
}

// Sizes such as 67 x 45, 17 x 9, 1 x 1 and 1001 x 3 are not multiples of 8, so partial blocks and
// MCUs at the right and bottom edges get decoded too.
const Generated kGenerated[] = {
    {"4:4:4", 67, 45, 3, JCS_RGB, Sampling(1, 1)},
    {"4:2:2", 67, 45, 3, JCS_RGB, Sampling(2, 1)},
    {"4:2:0", 67, 45, 3, JCS_RGB, Sampling(2, 2)},
    {"4:1:1", 67, 45, 3, JCS_RGB, Sampling(4, 1)},
    {"1x2", 67, 45, 3, JCS_RGB, Sampling(1, 2)},
    {"progressive 4:2:0", 97, 61, 3, JCS_RGB, Progressive(2, 2)},
    {"progressive 4:4:4", 33, 17, 3, JCS_RGB, Progressive(1, 1)},
    {"progressive grey", 50, 31, 1, JCS_GRAYSCALE, Progressive(1, 1)},
    {"restart interval 1", 67, 45, 3, JCS_RGB, Restarts(1)},
    {"restart interval 7", 67, 45, 3, JCS_RGB, Restarts(7)},
    {"grey", 64, 48, 1, JCS_GRAYSCALE, {}},
    {"1 x 1", 1, 1, 3, JCS_RGB, {}},
    {"17 x 9", 17, 9, 3, JCS_RGB, {}},
    {"1001 x 3", 1001, 3, 3, JCS_RGB, {}},
    {"quality 100", 40, 40, 3, JCS_RGB, Quality(100)},
    {"quality 5", 40, 40, 3, JCS_RGB, Quality(5)},
    {"RGB (Adobe, transform 0)", 40, 24, 3, JCS_RGB, ColourSpace(JCS_RGB)},
    {"CMYK", 40, 24, 4, JCS_CMYK, ColourSpace(JCS_CMYK)},
};

Bytes Make(const Generated& g) {
  return jpegtest::LibjpegEncode(jpegtest::TestPicture(g.width, g.height, g.components), g.width, g.height,
                                 g.components, g.in_space, g.options);
}

// An unknown name aborts the test binary, so a misspelt name cannot pass silently.
const Generated& Find(const std::string& name) {
  for (const Generated& g : kGenerated)
    if (name == g.name) return g;
  std::abort();
}

TEST(JfifDecoder, GeneratedFilesMatchLibjpeg) {
  for (const Generated& g : kGenerated) {
    const Bytes file = Make(g);
    ASSERT_FALSE(file.empty()) << g.name;
    ExpectMatchesLibjpeg(file, g.name);
  }
}

TEST(JfifDecoder, SharedFilesMatchLibjpeg) {
  REQUIRE_SHARED_TESTDATA();
  // Every .jpg in the shared directory is checked, in sorted order so the printed lines come out
  // the same on each run.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SharedTestData() / "jpeg"))
    if (entry.path().extension() == ".jpg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const Bytes file = testsupport::ReadFile(path);
    if (path.filename() == "12-bit.jpg") {
      // The engine decodes 8-bit samples only; the header still reads.
      EXPECT_EQ(DecodeOwn(file).result, rc::kNotImplemented);
      continue;
    }
    ExpectMatchesLibjpeg(file, path.filename().string());
  }
}

// Input one byte at a time and output in 1- and 7-byte pieces give exactly
// the bytes of a one-call decode.
TEST(JfifDecoder, BufferSplitsDoNotChangeTheResult) {
  // Each pair gives the input and output chunk sizes, with 0 meaning one buffer for all. Every
  // split must finish without data errors and give the same bytes as the whole decode.
  for (const char* name : {"4:2:0", "restart interval 7", "progressive 4:2:0", "progressive 4:4:4", "progressive grey", "17 x 9", "grey"}) {
    const Bytes file = Make(Find(name));
    const OwnDecode whole = DecodeOwn(file);
    ASSERT_EQ(whole.result, rc::kJfifFinished) << name;
    for (const auto& [in, out] : {std::pair<std::size_t, std::size_t>{1, 0}, {2, 0}, {4, 0}, {5, 0}, {1, 1}, {3, 7}, {0, 7}, {1, 7}}) {
      const OwnDecode split = DecodeOwn(file, in, out);
      EXPECT_EQ(split.result, rc::kJfifFinished) << name << " in " << in << " out " << out;
      EXPECT_EQ(split.data_errors, 0u) << name << " in " << in << " out " << out;
      EXPECT_EQ(split.pixels, whole.pixels) << name << " in " << in << " out " << out;
    }
  }
}

// Decodes into a rectangle of a frame buffer surrounded by guard bytes.
TEST(JfifDecoder, RectangleReceivesOnlyItsRows) {
  for (const char* name : {"4:2:0", "progressive 4:2:0"}) {
    const Bytes file = Make(Find(name));
    const OwnDecode whole = DecodeOwn(file);
    const std::uint32_t w = whole.width, h = whole.height, nc = whole.components;
    // The rectangle covers the lower rows from h / 2, which for the 67 x 45 file is rows 22 to 44,
    // 23 rows. Each frame row is 5 bytes wider than the image, and a guard row lies above and
    // below, all filled with 0xA5.
    const std::uint32_t top = h / 2, rows = h - top;
    const std::uint32_t stride = w * nc + 5;
    Bytes frame(stride * (rows + 2), 0xA5);
    unsigned char* origin = frame.data() + stride;  // one guard row above
    DJFIFDecoder d;
    d.SetFlags(0xFF, 0x0C);
    d.SetInputBuffer(const_cast<unsigned char*>(file.data()), static_cast<std::uint32_t>(file.size()), 0);
    // The call places image rows top to h - 1, full width, at origin with the given stride. The
    // check below shows that mapping.
    EXPECT_EQ(d.SetOutputBuffer(origin, stride, 0, top, w, rows), static_cast<QKRESULT>(0xFFFFFFFF));
    EXPECT_EQ(d.ProcessDecode(), rc::kJfifFinished) << name;
    // Bytes inside the rectangle must equal row top + y - 1 of the whole decode. Every guard byte,
    // including the 5 at the end of each row, must still be 0xA5.
    for (std::uint32_t y = 0; y < rows + 2; ++y)
      for (std::uint32_t x = 0; x < stride; ++x) {
        const std::uint8_t got = frame[y * stride + x];
        const bool inside = y >= 1 && y <= rows && x < w * nc;
        const std::uint8_t want = inside ? whole.pixels[(top + y - 1) * w * nc + x] : 0xA5;
        ASSERT_EQ(got, want) << name << " at row " << y << " byte " << x;
      }
  }
}

// The first loop walks the header segments up to the first SOS, lifting out the DQT for table 1
// and keeping the rest. That table is then placed just before the second SOS.
TEST(JfifDecoder, TableDefinedBetweenScansServesTheLaterComponents) {
  // One scan per component, and the chroma table moved to just before the
  // second scan: a component takes its table when its own first scan starts.
  jpegtest::EncodeOptions o = Sampling(1, 1);
  o.scan_per_component = true;
  const Bytes file = jpegtest::LibjpegEncode(jpegtest::TestPicture(40, 24, 3), 40, 24, 3, JCS_RGB, o);
  ASSERT_FALSE(file.empty());
  Bytes moved(file.begin(), file.begin() + 2), chroma_table;
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    // The big-endian length counts its own two bytes, so a segment spans 2 + length bytes from at.
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    // The low four bits of the first payload byte give the table number, and 1 is the table
    // libjpeg assigns to chroma.
    const bool chroma = file[at + 1] == 0xDB && (file[at + 4] & 15) == 1;
    (chroma ? chroma_table : moved).insert((chroma ? chroma_table : moved).end(), file.begin() + at,
                                           file.begin() + at + 2 + length);
    at += 2 + length;
  }
  ASSERT_FALSE(chroma_table.empty());
  const std::uint8_t kSos[] = {0xFF, 0xDA};  // entropy data never hold it
  // The search starts past the first SOS marker so that it finds the second.
  const auto second_scan = std::search(file.begin() + at + 2, file.end(), std::begin(kSos), std::end(kSos));
  ASSERT_NE(second_scan, file.end());
  moved.insert(moved.end(), file.begin() + at, second_scan);
  moved.insert(moved.end(), chroma_table.begin(), chroma_table.end());
  moved.insert(moved.end(), second_scan, file.end());
  ExpectMatchesLibjpeg(moved, "table between scans");
}

// Restart markers change only the entropy coding, not the coefficients, so the pixels must be
// identical.
TEST(JfifDecoder, RestartIntervalOneDecodesLikeNoRestarts) {
  Generated g = Find("restart interval 1");
  const OwnDecode with = DecodeOwn(Make(g));
  g.options.restart_mcus = 0;
  const OwnDecode without = DecodeOwn(Make(g));
  ASSERT_EQ(with.result, rc::kJfifFinished);
  EXPECT_EQ(with.pixels, without.pixels);
}

// Removes every segment with this marker.
Bytes WithoutSegments(const Bytes& file, std::uint8_t marker) {
  // SOI is copied, then each header segment before the first SOS is copied unless its marker
  // matches. From SOS on, the rest is copied as it is. The walk also stops at a byte other than
  // 0xFF or when fewer than 4 bytes remain.
  Bytes out(file.begin(), file.begin() + 2);
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (file[at + 1] != marker) out.insert(out.end(), file.begin() + at, file.begin() + at + 2 + length);
    at += 2 + length;
  }
  out.insert(out.end(), file.begin() + at, file.end());
  return out;
}

// Returns the offset of the first FF followed by marker anywhere in the data, or the size when
// there is none.
std::size_t FindMarker(const Bytes& file, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == marker) return i;
  return file.size();
}

TEST(JfifDecoder, MissingQuantisationTablesUseAnnexK) {
  // libjpeg's quality 50 tables are the Annex K tables themselves.
  const Bytes file = Make({"q50", 48, 32, 3, JCS_RGB, Quality(50)});
  const OwnDecode with = DecodeOwn(file);
  // With every DQT removed, the decoder must fall back to tables that give identical pixels.
  const OwnDecode without = DecodeOwn(WithoutSegments(file, 0xDB));
  ASSERT_EQ(without.result, rc::kJfifFinished);
  EXPECT_EQ(without.pixels, with.pixels);
}

TEST(JfifDecoder, ChromaIsReplicatedOverTwoByTwo) {
  const OwnDecode d = DecodeOwn(Make(Find("4:2:0")));
  const std::uint32_t w = d.width;
  // Every aligned 2 x 2 block of Cb and Cr must hold one value. With odd sizes such as 67 x 45,
  // the loop bounds leave out the last column and row.
  for (std::uint32_t y = 0; y + 1 < d.height; y += 2)
    for (std::uint32_t x = 0; x + 1 < w; x += 2)
      for (int c = 1; c < 3; ++c) {
        const auto at = [&](std::uint32_t xx, std::uint32_t yy) { return d.pixels[(yy * w + xx) * 3 + c]; };
        ASSERT_EQ(at(x, y), at(x + 1, y));
        ASSERT_EQ(at(x, y), at(x, y + 1));
        ASSERT_EQ(at(x, y), at(x + 1, y + 1));
      }
}

// Header mode on the bytes given, one call.
struct Header {
  QKRESULT result;
  std::uint32_t width, height, bits, x_dpi, y_dpi, type;
  int space;
};
// Makes one ProcessDecode call in header mode, and the fields are read whatever it returned.
Header ReadHeader(const Bytes& file) {
  DJFIFDecoder d;
  d.SetFlags(0xFF, DJFIFDecoder::kFlagHeaderMode);
  d.SetInputBuffer(const_cast<unsigned char*>(file.data()), static_cast<std::uint32_t>(file.size()), 0);
  const QKRESULT r = d.ProcessDecode();
  return {r, d.WidthImage(), d.HeightImage(), d.GetBitsPerChannel(), d.GetXDpi(), d.GetYDpi(), d.GetTypeJPEG(),
          d.GetColorSpace()};
}

TEST(JfifDecoder, HeaderMode) {
  Bytes file = Make(Find("4:2:0"));
  // APP0 density: units 2 (dots per cm), 100 x 40.
  const std::size_t app0 = FindMarker(file, 0xE0);
  ASSERT_LT(app0, file.size());
  file[app0 + 11] = 2;
  file[app0 + 12] = 0, file[app0 + 13] = 100, file[app0 + 14] = 0, file[app0 + 15] = 40;
  const Bytes header_only(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(FindMarker(file, 0xDA)));
  const Header h = ReadHeader(header_only);
  EXPECT_EQ(h.result, rc::kJfifFinished);
  EXPECT_EQ(h.width, 67u);
  EXPECT_EQ(h.height, 45u);
  EXPECT_EQ(h.bits, 8u);
  // The expected values are 2.5 times the densities: 100 gives 250 and 40 gives 100.
  EXPECT_EQ(h.x_dpi, 250u);
  EXPECT_EQ(h.y_dpi, 100u);
  EXPECT_EQ(h.type, DJFIFDecoder::kTypeBaseline);
  EXPECT_EQ(h.space, DJFIFDecoder::kYCbCr);
  // Without APP0 it runs to the end of the stream.
  const Header no_app0 = ReadHeader(WithoutSegments(header_only, 0xE0));
  // Header-only bytes without APP0 end with a request for more input, though the frame size is
  // already known. With the whole file the call finishes.
  EXPECT_EQ(no_app0.result, rc::kJfifNeedInput);
  EXPECT_EQ(no_app0.width, 67u);
  const Header whole_no_app0 = ReadHeader(WithoutSegments(file, 0xE0));
  EXPECT_EQ(whole_no_app0.result, rc::kJfifFinished);
}

TEST(JfifDecoder, ColourSpaces) {
  struct Case {
    const char* name;
    int space;
  };
  for (const Case& c : {Case{"grey", DJFIFDecoder::kGray}, Case{"4:2:0", DJFIFDecoder::kYCbCr},
                        Case{"RGB (Adobe, transform 0)", DJFIFDecoder::kRGB}, Case{"CMYK", DJFIFDecoder::kCMYK}}) {
    const Bytes file = Make(Find(c.name));
    DJFIFDecoder d;
    // With no flags set, ProcessDecode still finishes and the colour space is reported.
    d.SetFlags(0xFF, 0);
    d.SetInputBuffer(const_cast<unsigned char*>(file.data()), static_cast<std::uint32_t>(file.size()), 0);
    EXPECT_EQ(d.ProcessDecode(), rc::kJfifFinished) << c.name;
    EXPECT_EQ(d.GetColorSpace(), c.space) << c.name;
  }
}

TEST(JfifDecoder, CheckStreamFormat) {
  struct Case {
    Bytes bytes;
    QKRESULT expected;
  };
  // Each prefix has one answer: kJfifUndecided while more bytes could still decide, kDone once SOI
  // and a possible marker start are seen, and kUnsupportedFormat otherwise. Note that FF C0 stays
  // undecided while FF 00 and FF FF are refused.
  const Case cases[] = {
      {{}, rc::kUnsupportedFormat},
      {{0x00}, rc::kUnsupportedFormat},
      {{0xFF}, rc::kJfifUndecided},
      {{0xFF, 0xD8}, rc::kDone},
      {{0xFF, 0x00}, rc::kUnsupportedFormat},
      {{0xFF, 0xFF}, rc::kUnsupportedFormat},
      {{0xFF, 0xC0}, rc::kJfifUndecided},
      {{0xFF, 0xD8, 0xFF}, rc::kDone},
      {{0xFF, 0xD8, 0x00}, rc::kUnsupportedFormat},
      {{0xFF, 0xD8, 0xFF, 0xE0}, rc::kDone},
      {{0xFF, 0xD8, 0xFF, 0xFF}, rc::kUnsupportedFormat},
      {{0xFF, 0xD8, 0xFF, 0x00}, rc::kUnsupportedFormat},
  };
  for (const Case& c : cases) {
    // The copy gives a non-const pointer for the call.
    Bytes copy = c.bytes;
    EXPECT_EQ(DJFIFDecoder::CheckStreamFormat(copy.data(), static_cast<std::uint32_t>(copy.size())), c.expected)
        << copy.size() << " bytes";
  }
}

// Frames the engine does not decode are refused with a code, not garbage.
TEST(JfifDecoder, RefusedFrames) {
  const Bytes base = Make(Find("grey"));
  const std::size_t sof = FindMarker(base, 0xC0);
  struct Case {
    const char* name;
    std::uint8_t marker;
    std::uint32_t type;
  };
  for (const Case& c : {Case{"arithmetic", 0xC9, DJFIFDecoder::kTypeArithmetic},
                        Case{"lossless", 0xC3, DJFIFDecoder::kTypeLossless},
                        Case{"differential", 0xC5, DJFIFDecoder::kTypeDifferential}}) {
    Bytes file = base;
    // Only the SOF marker byte changes, and the rest of the grey file stays as encoded.
    file[sof + 1] = c.marker;
    EXPECT_EQ(DecodeOwn(file).result, rc::kNotImplemented) << c.name;
    // Reading the header still works and sets the bit for the frame type.
    EXPECT_EQ(ReadHeader(file).type & c.type, c.type) << c.name;
  }
  // A progressive frame whose coefficients would pass the memory cap.
  Bytes huge = Make(Find("progressive grey"));
  const std::size_t at = FindMarker(huge, 0xC2);
  // After FF C2 come the length, the precision, then the height at +5 and the width at +7, both
  // set to 0xFFDC.
  huge[at + 5] = 0xFF, huge[at + 6] = 0xDC, huge[at + 7] = 0xFF, huge[at + 8] = 0xDC;  // 65500 x 65500
  DJFIFDecoder d;
  d.SetFlags(0xFF, DJFIFDecoder::kFlagApplySegments);  // no output needed to reach the scan
  d.SetInputBuffer(huge.data(), static_cast<std::uint32_t>(huge.size()), 0);
  EXPECT_EQ(d.ProcessDecode(), rc::kOutOfMemory);
}

TEST(JfifDecoder, TruncatedImageKeepsTheRowsWritten) {
  const Bytes file = Make({"4:2:0 large", 200, 120, 3, JCS_RGB, Sampling(2, 2)});
  const OwnDecode whole = DecodeOwn(file);
  const std::size_t sos = FindMarker(file, 0xDA);
  // The cut keeps the headers and two thirds of the entropy-coded data.
  const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(sos + (file.size() - sos) * 2 / 3));
  // One-byte output buffers: every buffer but the last one was filled.
  const OwnDecode part = DecodeOwn(cut, 0, 1);
  EXPECT_EQ(part.result, rc::kJfifNeedInput);
  ASSERT_FALSE(part.pixels.empty());
  // Whole MCU rows (16 pixel rows) were delivered as decoded.
  const std::size_t row_bytes = std::size_t{whole.width} * 3 * 16;
  // The last collected byte is left out because the last buffer is never confirmed full. At 200 x
  // 3 x 16 = 9600 bytes per MCU row, 30000 bytes give 29999 / 9600 = 3 whole rows to compare.
  const std::size_t rows = (part.pixels.size() - 1) / row_bytes;
  ASSERT_GE(rows, 1u);
  // There must be fewer than all 120 / 16 = 7 rows, which shows the cut really stopped the decode
  // part way.
  ASSERT_LT(rows, std::size_t{whole.height} / 16);
  EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + static_cast<std::ptrdiff_t>(rows * row_bytes),
                         part.pixels.begin()));
}

}  // namespace

namespace {

// Damage inside the first restart interval stays there: the decoder finds
// the next restart marker and the last interval decodes as in the clean file.
TEST(JfifDecoder, CorruptIntervalResynchronisesAtTheNextRestart) {
  const Bytes clean = Make(Find("restart interval 7"));  // 5 x 3 MCUs of 16 x 16: intervals 0-6, 7-13, 14
  const OwnDecode good = DecodeOwn(clean);
  const std::size_t sos = FindMarker(clean, 0xDA);
  // The SOS length counts its own two bytes, so data is the first byte of entropy-coded data.
  const std::size_t data = sos + 2 + (std::size_t{clean[sos + 2]} << 8 | clean[sos + 3]);
  for (std::uint8_t fill : {std::uint8_t{0x55}, std::uint8_t{0xFE}, std::uint8_t{0x00}}) {
    Bytes bad = clean;
    // Bytes 4 to 23 of the entropy data are overwritten with each fill in turn. Each damaged file
    // is decoded both whole and with 1-byte input and 7-byte output.
    for (std::size_t i = data + 4; i < data + 24; ++i) bad[i] = fill;
    for (const auto& [in, out] : {std::pair<std::size_t, std::size_t>{0, 0}, {1, 7}}) {
      const OwnDecode d = DecodeOwn(bad, in, out);
      EXPECT_EQ(d.result, rc::kJfifFinished);
      // Only the last interval must match the clean decode. The damaged intervals may differ in
      // value but not in size.
      ASSERT_EQ(d.pixels.size(), good.pixels.size());
      // MCU 14: pixels 64..66 of rows 32..44.
      for (std::uint32_t y = 32; y < good.height; ++y)
        for (std::uint32_t x = 64; x < good.width; ++x)
          for (int c = 0; c < 3; ++c) {
            const std::size_t at = (std::size_t{y} * good.width + x) * 3 + std::size_t(c);
            ASSERT_EQ(d.pixels[at], good.pixels[at]) << "fill " << int(fill) << " at " << x << "," << y;
          }
    }
  }
}

// A scan cut short by EOI still delivers every row: the rest is empty blocks.
TEST(JfifDecoder, ScanEndingEarlyStillCompletesTheImage) {
  const Bytes file = Make({"4:2:0 large", 200, 120, 3, JCS_RGB, Sampling(2, 2)});
  const std::size_t sos = FindMarker(file, 0xDA);
  // Half the entropy data is kept, and EOI is appended straight after it.
  Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(sos + (file.size() - sos) / 2));
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  const OwnDecode d = DecodeOwn(cut, 1, 7);
  EXPECT_EQ(d.result, rc::kJfifFinished);
  // All 200 x 120 x 3 bytes arrive even though half the scan is gone.
  EXPECT_EQ(d.pixels.size(), std::size_t{200} * 120 * 3);
}

}  // namespace

namespace {

// A skipped segment that runs past a buffer lets the caller jump ahead in
// its source: buffers before the resume position are ignored, and one
// holding it resumes there.
TEST(JfifDecoder, SkippedSegmentLetsTheCallerJumpAhead) {
  const Bytes plain = Make(Find("grey"));
  Bytes file(plain.begin(), plain.begin() + 2);
  // This comment segment sits right after SOI. Its payload runs from byte 6 to byte 1005, so the
  // image segments start at 1006.
  file.insert(file.end(), {0xFF, 0xFE, 0x03, 0xEA});  // COM of 1000 bytes (length field 1002)
  file.insert(file.end(), 1000, 0x41);
  file.insert(file.end(), plain.begin() + 2, plain.end());
  const OwnDecode whole = DecodeOwn(file);
  ASSERT_EQ(whole.result, rc::kJfifFinished);

  DJFIFDecoder d;
  d.SetFlags(0xFF, 0x0C);
  Bytes out(whole.pixels.size());
  // The first 10 bytes end inside the comment, so the decoder asks for more.
  EXPECT_EQ(d.SetInputBuffer(file.data(), 10, 0), rc::kDone);
  EXPECT_EQ(d.ProcessDecode(), rc::kJfifNeedInput);
  // A buffer at position 500 ends at 600, before 1006, and is refused with kJfifNeedInput. The one
  // from 990 covers 1006 and is accepted.
  EXPECT_EQ(d.SetInputBuffer(file.data() + 500, 100, 500), rc::kJfifNeedInput);  // before the resume position
  EXPECT_EQ(d.SetInputBuffer(file.data() + 990, static_cast<std::uint32_t>(file.size() - 990), 990), rc::kDone);
  EXPECT_EQ(d.ProcessDecode(), rc::kJfifNeedOutput);
  d.InitLinearOutputBuffer();
  d.SetOutputBuffer(out.data(), static_cast<unsigned int>(out.size()));
  EXPECT_EQ(d.ProcessDecode(), rc::kJfifFinished);
  EXPECT_EQ(out, whole.pixels);
}

}  // namespace

namespace {

TEST(JfifDecoder, PortableTransformGivesTheSameImage) {
  for (const char* name : {"4:2:0", "progressive 4:2:0", "quality 100"}) {
    const Bytes file = Make(Find(name));
    const OwnDecode chosen = DecodeOwn(file);
    // The switch is global, so it is turned back off for the tests that follow. The two transforms
    // must give identical bytes.
    pdfcodecs::jfif::ForcePortableIdct(true);
    const OwnDecode portable = DecodeOwn(file);
    pdfcodecs::jfif::ForcePortableIdct(false);
    EXPECT_EQ(portable.pixels, chosen.pixels) << name;
  }
}

}  // namespace

namespace {

// A copy made in the middle of the entropy data decodes on by itself.
TEST(JfifDecoder, CopyMidStreamFinishesIndependently) {
  const Bytes file = Make(Find("progressive 4:2:0"));
  const OwnDecode whole = DecodeOwn(file);
  DJFIFDecoder d;
  d.SetFlags(0xFF, 0x0C);
  Bytes first(whole.pixels.size()), second(whole.pixels.size());
  // Half the file is enough for the decoder to ask for output and then stop for input inside the
  // entropy data.
  const std::uint32_t half = static_cast<std::uint32_t>(file.size() / 2);
  d.SetInputBuffer(const_cast<unsigned char*>(file.data()), half, 0);
  EXPECT_EQ(d.ProcessDecode(), rc::kJfifNeedOutput);
  d.InitLinearOutputBuffer();
  d.SetOutputBuffer(first.data(), static_cast<unsigned int>(first.size()));
  EXPECT_EQ(d.ProcessDecode(), rc::kJfifNeedInput);
  DJFIFDecoder copy;
  // The copy is made between calls and given its own output buffer, and both are then fed the
  // second half.
  copy = d;
  copy.SetOutputBuffer(second.data(), static_cast<unsigned int>(second.size()));
  for (DJFIFDecoder* each : {&d, &copy}) {
    each->SetInputBuffer(const_cast<unsigned char*>(file.data()) + half, static_cast<std::uint32_t>(file.size() - half),
                         0xFFFFFFFF);
    EXPECT_EQ(each->ProcessDecode(), rc::kJfifFinished);
  }
  // first holds the whole image, so the copy's work after assignment went only to second.
  EXPECT_EQ(first, whole.pixels);
  EXPECT_EQ(second, whole.pixels);
}

}  // namespace
