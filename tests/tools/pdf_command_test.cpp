// pdfcodec pdf list|extract|images|check on small PDFs written here, whose
// stream contents are known, and on copies qpdf encrypts or rewrites.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pdfcodecs/fax/ccitt_filters.h"
#include "pdfcodecs/filters/ascii85.h"
#include "pdfcodecs/filters/run_length.h"
#include "pdfcodecs/jpeg/dct_filters.h"
#include "pdfcodecs/jpeg2000/jpx.h"
#include "pdfcodecs/platform/memory_reader.h"
#include "pdfcodecs/platform/sized_memory_block.h"
#include "scratch_files.h"
#include "shell_run.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::Shell;
using testsupport::ShellRun;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A PDF of numbered objects written in order, with a correct xref table.
class PdfWriter {
 public:
  // Returns the new object's number.
  int Add(const std::string& dict) {
    objects_.push_back(dict);
    return static_cast<int>(objects_.size());
  }
  int AddStream(std::string dict, const Bytes& data) {
    dict.insert(dict.size() - 2, " /Length " + std::to_string(data.size()));
    objects_.push_back(dict + "\nstream\n" + Text(data) + "\nendstream");
    return static_cast<int>(objects_.size());
  }
  std::string Build(int root) const {
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + std::to_string(root) +
           " 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>] >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
  }

 private:
  std::vector<std::string> objects_;
};

// Test data that compresses a little and has every byte value.
Bytes Sample(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() : "PDF codecs "[i % 11]);
  return b;
}

Bytes Zlib(const Bytes& plain) {
  uLongf size = compressBound(plain.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), plain.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

// Runs one of the library's encoders over memory.
template <class Encode>
Bytes Encoded(const Bytes& plain, Encode encode) {
  QKMemoryReader in(plain.data(), plain.size());
  DSizedMemoryBlock out;
  out.Create(0, 0);
  EXPECT_GE(encode(&out, &in), 0);
  return Bytes(out.GetDataPtr(), out.GetDataPtr() + out.GetSize());
}

Bytes AsciiHex(const Bytes& plain) {
  std::string hex;
  char two[3];
  for (std::uint8_t b : plain) {
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  return FromText(hex + ">");
}

// PNG rows: type byte then the row, alternating Sub and Up.
Bytes PngPredicted(const Bytes& plain, std::size_t columns, std::size_t bpp) {
  Bytes out, previous(columns, 0);
  for (std::size_t start = 0; start < plain.size(); start += columns) {
    const std::uint8_t type = (start / columns) % 2 ? 2 : 1;
    out.push_back(type);
    for (std::size_t i = 0; i < columns; ++i) {
      const std::uint8_t left = i >= bpp ? plain[start + i - bpp] : 0;
      out.push_back(static_cast<std::uint8_t>(plain[start + i] - (type == 1 ? left : previous[i])));
    }
    std::copy(plain.begin() + static_cast<std::ptrdiff_t>(start),
              plain.begin() + static_cast<std::ptrdiff_t>(start + columns), previous.begin());
  }
  return out;
}

// TIFF predictor 2, 8 bits: each sample less the one a pixel to its left.
Bytes TiffPredicted(const Bytes& plain, std::size_t columns, std::size_t colors) {
  Bytes out(plain);
  const std::size_t row = columns * colors;
  for (std::size_t start = 0; start < plain.size(); start += row)
    for (std::size_t i = colors; i < row; ++i) out[start + i] = static_cast<std::uint8_t>(plain[start + i] - plain[start + i - colors]);
  return out;
}

// A plain LZW coder with either code-width rule (early change 1 switches a
// code sooner), written apart from the library's.
Bytes Lzw(const Bytes& plain, int early) {
  std::map<std::string, int> table;
  for (int i = 0; i < 256; ++i) table[std::string(1, static_cast<char>(i))] = i;
  int next = 258, width = 9;
  std::uint64_t bits = 0;
  int count = 0;
  Bytes out;
  auto emit = [&](int code) {
    bits = bits << width | static_cast<unsigned>(code);
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<std::uint8_t>(bits >> (count - 8)));
      count -= 8;
    }
  };
  emit(256);
  std::string w;
  for (std::uint8_t byte : plain) {
    std::string wc = w + static_cast<char>(byte);
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    emit(table[w]);
    table[wc] = next++;
    // The decoder's table runs a code behind the coder's.
    if (next + early == 513) width = 10;
    if (next + early == 1025) width = 11;
    if (next + early == 2049) width = 12;
    EXPECT_LT(next, 4000);
    w = std::string(1, static_cast<char>(byte));
  }
  emit(table[w]);
  emit(257);
  if (count) out.push_back(static_cast<std::uint8_t>(bits << (8 - count)));
  return out;
}

// What every test file holds, and the decoded content of its streams.
struct Fixture {
  std::string pdf;
  std::map<int, Bytes> plain;  // object -> decoded data
};

// Streams in each general filter, chains and predictors, and a page with an
// image XObject, an inline image and an image mask.
Fixture GeneralFile() {
  Fixture f;
  PdfWriter w;
  const Bytes text = Sample(3000, 1);
  // The catalog holds the streams no page uses, so that qpdf keeps them
  // when it rewrites the file.
  const int catalog = w.Add("<< /Type /Catalog /Pages 2 0 R /Streams [7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R "
                            "14 0 R] >>");
  w.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /XObject << /Im1 5 0 R /Mask 6 0 R >> /ColorSpace << /P [/Indexed /DeviceRGB 2 "
        "<FF000000FF000000FF>] >> >> >>");
  // The content stream: an inline grey image in ASCIIHex, and one in a
  // palette the page's resources name.
  const std::string content = "q 10 0 0 10 0 0 cm BI /W 3 /H 2 /BPC 8 /CS /G /F /AHx ID 00407F\nBFFF10> EI Q "
                              "BI /W 2 /H 1 /BPC 8 /CS /P ID \x01\x02 EI /Im1 Do /Mask Do\n";
  f.plain[w.AddStream("<< >>", FromText(content))] = FromText(content);
  // An RGB image, Flate with PNG predictors: 4 x 3 pixels.
  Bytes rgb(4 * 3 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  f.plain[w.AddStream("<< /Type /XObject /Subtype /Image /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                      "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /Columns 4 >> >>",
                      Zlib(PngPredicted(rgb, 12, 3)))] = rgb;
  // A 10 x 2 image mask painting where the samples are 1.
  const Bytes mask = {0xF0, 0x40, 0x0F, 0x80};
  f.plain[w.AddStream("<< /Type /XObject /Subtype /Image /Width 10 /Height 2 /ImageMask true /Decode [1 0] >>", mask)] =
      mask;
  f.plain[w.AddStream("<< /Type /Probe /Filter /FlateDecode >>", Zlib(text))] = text;
  f.plain[w.AddStream("<< /Filter /ASCIIHexDecode >>", AsciiHex(text))] = text;
  f.plain[w.AddStream("<< /Filter /ASCII85Decode >>",
                      Encoded(text, [&](QKIO* o, QKIO* i) { return ascii85_encode(o, i, 3000, 0); }))] = text;
  f.plain[w.AddStream("<< /Filter /RunLengthDecode >>",
                      Encoded(text, [&](QKIO* o, QKIO* i) { return rle_encode(o, i, 3000, 0); }))] = text;
  f.plain[w.AddStream("<< /Filter /LZWDecode >>", Lzw(text, 1))] = text;
  f.plain[w.AddStream("<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> >>", Lzw(text, 0))] = text;
  f.plain[w.AddStream("<< /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 2 /Colors 3 "
                      "/Columns 100 >>] >>",
                      Encoded(Zlib(TiffPredicted(text, 100, 3)),
                              [&](QKIO* o, QKIO* i) { return ascii85_encode(o, i, static_cast<std::int32_t>(i->GetSize()), 0); }))] =
      text;
  f.plain[w.AddStream("<< /Filter [/AHx /LZW] /DecodeParms [null << /Predictor 12 /Columns 50 >>] >>",
                      AsciiHex(Lzw(PngPredicted(text, 50, 1), 1)))] = text;
  f.pdf = w.Build(catalog);
  return f;
}

// The numbers of a check table's row: streams, equal, differ, our error,
// peer error, unsupported; empty when the row is missing.
std::vector<int> Row(const std::string& out, const std::string& chain) {
  const std::size_t at = out.find("\n  " + chain + "  ");
  if (at == std::string::npos) return {};
  std::istringstream line(out.substr(at + 3 + chain.size(), out.find('\n', at + 1) - at - 3 - chain.size()));
  std::vector<int> numbers;
  for (int n; line >> n;) numbers.push_back(n);
  return numbers;
}

class PdfCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  Bytes Read(const std::string& name) const { return testsupport::ReadFile(dir_ / name); }

  testsupport::TempDir tmp_;
  const std::filesystem::path dir_ = tmp_.path;
};

TEST_F(PdfCommand, ExtractGivesEveryStreamsContent) {
  const Fixture f = GeneralFile();
  const std::string pdf = Write("general.pdf", f.pdf);
  for (const auto& [object, plain] : f.plain) {
    SCOPED_TRACE("object " + std::to_string(object));
    const std::string out = Path("out" + std::to_string(object));
    ASSERT_EQ(Shell("$PDFCODEC pdf extract " + pdf + " " + std::to_string(object) + " " + out).status, 0);
    EXPECT_EQ(testsupport::ReadFile(out), plain);
  }
  // --raw: the bytes as stored.
  ASSERT_EQ(Shell("$PDFCODEC pdf extract --raw " + pdf + " 8 " + Path("raw")).status, 0);
  EXPECT_EQ(Read("raw"), AsciiHex(Sample(3000, 1)));
  EXPECT_EQ(Shell("$PDFCODEC pdf extract " + pdf + " 1 2>&1").status, 1);   // not a stream
  EXPECT_EQ(Shell("$PDFCODEC pdf extract " + pdf + " 99 2>&1").status, 1);  // no such object
}

TEST_F(PdfCommand, ListNamesFiltersParametersAndImages) {
  const std::string pdf = Write("general.pdf", GeneralFile().pdf);
  ShellRun r = Shell("$PDFCODEC pdf list " + pdf);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("5 0  XObject/Image"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FlateDecode(Colors 3, Columns 4, Predictor 15)  4x3x3x8 DeviceRGB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("none  10x2x1x1 mask"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ASCIIHexDecode LZWDecode(Columns 50, Predictor 12)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LZWDecode(EarlyChange 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("11 streams: ASCII85Decode 2, ASCIIHexDecode 2, FlateDecode 3, LZWDecode 3, RunLengthDecode 1, "
                       "none 2\n"),
            std::string::npos)
      << r.out;
}

TEST_F(PdfCommand, CheckAgreesWithQpdfOnEveryGeneralFilter) {
  const std::string pdf = Write("general.pdf", GeneralFile().pdf);
  ShellRun r = Shell("$PDFCODEC pdf check " + pdf);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Row(r.out, "all"), (std::vector<int>{9, 9, 0, 0, 0, 0})) << r.out;
  // qpdf rewrites the file with object and cross-reference streams, whose
  // rows carry the PNG Up predictor.
  ASSERT_EQ(Shell("qpdf --stream-data=preserve --object-streams=generate " + pdf + " " + Path("objstm.pdf")).status, 0);
  r = Shell("$PDFCODEC pdf check " + Path("objstm.pdf"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("differ from"), std::string::npos) << r.out;
  r = Shell("$PDFCODEC pdf list " + Path("objstm.pdf"));
  EXPECT_NE(r.out.find("XRef/-"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Predictor 12"), std::string::npos) << r.out;
}

// Expected PNM files: header text and rows.
std::string Pnm(const std::string& header, const Bytes& rows) { return header + Text(rows); }

TEST_F(PdfCommand, ImagesWritesXObjectsInlineImagesAndMasks) {
  const Fixture f = GeneralFile();
  const std::string pdf = Write("general.pdf", f.pdf);
  ShellRun r = Shell("$PDFCODEC pdf images " + pdf + " " + Path("img"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("4 images written"), std::string::npos) << r.out;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "img")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"page1-inline1.pgm", "page1-inline2.ppm", "page1-obj5.ppm",
                                             "page1-obj6.pbm"}));
  EXPECT_EQ(Text(Read("img/page1-inline2.ppm")), Pnm("P6\n2 1\n255\n", {0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(Text(Read("img/page1-inline1.pgm")), Pnm("P5\n3 2\n255\n", {0x00, 0x40, 0x7F, 0xBF, 0xFF, 0x10}));
  EXPECT_EQ(Text(Read("img/page1-obj5.ppm")), Pnm("P6\n4 3\n255\n", f.plain.at(5)));
  // Decode [1 0]: a 1 sample paints, which PBM writes as 1 (black); the
  // bits past the width are cleared.
  EXPECT_EQ(Text(Read("img/page1-obj6.pbm")), Pnm("P4\n10 2\n", {0xF0, 0x40, 0x0F, 0x80}));
  // extract --pnm writes the same.
  ASSERT_EQ(Shell("$PDFCODEC pdf extract --pnm " + pdf + " 6 " + Path("mask.pbm")).status, 0);
  EXPECT_EQ(Read("mask.pbm"), Read("img/page1-obj6.pbm"));
}

// A page of image XObjects in the image filters, one inside a form and one
// in a tiling pattern, an Indexed image with a soft mask, and a JBIG2 one.
struct ImageFile {
  std::string pdf;
  Bytes grey;      // 16 x 8 grey samples (JPX, DCT)
  Bytes bilevel;   // 64 x 16, PDF sense (1 = white)
};

ImageFile ImageFixture() {
  ImageFile f;
  PdfWriter w;
  f.grey.resize(16 * 8);
  for (std::size_t i = 0; i < f.grey.size(); ++i) f.grey[i] = static_cast<std::uint8_t>((i % 16) * 16 + (i / 16) * 2);
  f.bilevel.resize(8 * 16);
  for (std::size_t i = 0; i < f.bilevel.size(); ++i) f.bilevel[i] = static_cast<std::uint8_t>(i % 8 == (i / 8) % 8 ? 0x0F : 0xFF);
  const Bytes jpx = Encoded(f.grey, [](QKIO* o, QKIO* i) { return J2K_Encode(o, i, 16, 8, 1, 0); });
  const Bytes dct = Encoded(f.grey, [](QKIO* o, QKIO* i) { return DCT_Encode(o, i, 16, 8, 1, 95); });
  Bytes colour(16 * 8 * 3);
  for (std::size_t i = 0; i < colour.size(); i += 3) colour[i] = 200, colour[i + 1] = 50, colour[i + 2] = 30;
  const Bytes dct_rgb = Encoded(colour, [](QKIO* o, QKIO* i) { return DCT_Encode(o, i, 16, 8, 3, 95); });
  const Bytes fax = Encoded(f.bilevel, [](QKIO* o, QKIO* i) { return Compress_CCITT(o, i, 64, 16, -1, 0, 0, 1); });
  const Bytes fax_g3 = Encoded(f.bilevel, [](QKIO* o, QKIO* i) { return Compress_CCITT(o, i, 64, 16, 0, 0, 0, 1); });

  const int catalog = w.Add("<< /Type /Catalog /Pages 2 0 R >>");
  w.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  w.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /J 5 0 R "
        "/D 6 0 R /F 7 0 R /Form 8 0 R /B 13 0 R /I 14 0 R /H 15 0 R >> /Pattern << /P 10 0 R >> /Font << /T3 16 0 R >> >> >>");
  w.AddStream("<< >>", FromText("/J Do /D Do /F Do /Form Do /B Do\n"));
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /Filter /JPXDecode >>", jpx);  // 5
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray "
              "/Filter /DCTDecode >>",
              dct);  // 6
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 64 /Height 16 /BitsPerComponent 1 /ColorSpace /DeviceGray "
              "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 64 /Rows 16 >> >>",
              fax);  // 7
  w.AddStream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /In 9 0 R >> >> >>",
              FromText("/In Do\n"));  // 8
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
              "/Filter [/ASCIIHexDecode /DCTDecode] /DecodeParms [null << /ColorTransform 1 >>] >>",
              AsciiHex(dct_rgb));  // 9
  w.AddStream("<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
              "/Resources << /XObject << /I 11 0 R >> >> >>",
              FromText("/I Do\n"));  // 10
  // 2 x 2 Indexed, 4 bits per index, a palette of three colours; soft mask 12.
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 4 /ColorSpace [/Indexed "
              "/DeviceRGB 2 <FF000000FF000000FF>] /SMask 12 0 R >>",
              Bytes{0x01, 0x20});  // 11
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
              Bytes{0, 85, 170, 255});  // 12
  // JBIG2: a page information segment and an immediate MMR generic region,
  // the left half of every row black.
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Filter /JBIG2Decode >>",
              Bytes{0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x08, 0x00,
                    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x01, 0x26, 0x00, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
                    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x26, 0xaf, 0xff, 0xff, 0xf0});  // 13
  // The same picture in Group 3 (K 0), decoded with 1 = black (BlackIs1)
  // and drawn with Decode [1 0], which shows it as it was.
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 64 /Height 16 /BitsPerComponent 1 /ColorSpace /DeviceGray "
              "/Decode [1 0] /Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 64 /BlackIs1 true >> >>",
              fax_g3);  // 14
  // A few bytes claiming a huge image.
  w.AddStream("<< /Type /XObject /Subtype /Image /Width 16000000 /Height 16000000 /BitsPerComponent 8 "
              "/ColorSpace /DeviceRGB >>",
              Bytes{1, 2, 3});  // 15
  // A Type 3 glyph drawn as an inline image mask.
  w.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 17 0 R >> "
        "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>");  // 16
  w.AddStream("<< >>", FromText("1 0 0 0 1 1 d1 BI /W 8 /H 1 /IM true ID \xF0 EI\n"));  // 17
  f.pdf = w.Build(catalog);
  return f;
}

TEST_F(PdfCommand, ImageFiltersDecodeToTheirImages) {
  const ImageFile f = ImageFixture();
  const std::string pdf = Write("images.pdf", f.pdf);
  ShellRun r = Shell("$PDFCODEC pdf images " + pdf + " " + Path("img"));
  EXPECT_EQ(r.status, 1) << r.out;  // the huge one
  EXPECT_NE(r.out.find("8 images written to " + Path("img") + ", 1 failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("more than 268435456 (--max-decoded raises the cap)"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "img" / "page1-obj15.ppm"));

  // JPX losslessly; the JPEG within its loss.
  EXPECT_EQ(Text(Read("img/page1-obj5.pgm")), Pnm("P5\n16 8\n255\n", f.grey));
  const Bytes dct = Read("img/page1-obj6.pgm");
  ASSERT_EQ(dct.size(), 12u + f.grey.size());
  for (std::size_t i = 0; i < f.grey.size(); ++i) EXPECT_NEAR(dct[12 + i], f.grey[i], 8) << i;
  // CCITT: PDF's 1 = white becomes PBM's 0.
  Bytes pbm(f.bilevel);
  for (auto& b : pbm) b = static_cast<std::uint8_t>(~b);
  EXPECT_EQ(Text(Read("img/page1-obj7.pbm")), Pnm("P4\n64 16\n", pbm));
  EXPECT_EQ(Read("img/page1-obj14.pbm"), Read("img/page1-obj7.pbm"));
  EXPECT_EQ(Text(Read("img/page1-inline1.pbm")), Pnm("P4\n8 1\n", {0x0F}));
  EXPECT_EQ(Text(Read("img/page1-obj13.pbm")), Pnm("P4\n8 8\n", Bytes(8, 0xF0)));
  // Inside the form: R, G, B in order.
  const Bytes rgb = Read("img/page1-obj9.ppm");
  ASSERT_EQ(rgb.size(), 12u + 16 * 8 * 3);
  EXPECT_NEAR(rgb[12], 200, 4);
  EXPECT_NEAR(rgb[13], 50, 4);
  EXPECT_NEAR(rgb[14], 30, 4);
  // Inside the pattern: the palette applied, the soft mask as alpha.
  EXPECT_EQ(Text(Read("img/page1-obj11.pam")),
            "P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
                Text({255, 0, 0, 0, 0, 255, 0, 85, 0, 0, 255, 170, 255, 0, 0, 255}));

  r = Shell("$PDFCODEC pdf check " + pdf);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Row(r.out, "JBIG2Decode"), (std::vector<int>{1, 1, 0, 0, 0, 0})) << r.out;
  // qpdf decodes the plain JPEG but refuses one with DecodeParms.
  EXPECT_EQ(Row(r.out, "DCTDecode"), (std::vector<int>{1, 1, 0, 0, 0, 0})) << r.out;
  EXPECT_EQ(Row(r.out, "all"), (std::vector<int>{6, 6, 0, 0, 1, 0})) << r.out;
}

TEST_F(PdfCommand, EncryptedFilesWithEachRevision) {
  const std::string pdf = Write("general.pdf", GeneralFile().pdf);
  const std::string text = Text(Sample(3000, 1));
  struct Case {
    const char* options;
    const char* line;
  };
  const Case cases[] = {
      {"--allow-weak-crypto --encrypt user owner 40 --", "V 1 R 2, 40-bit key"},
      {"--allow-weak-crypto --encrypt user owner 128 --use-aes=n --", "V 2 R 3, 128-bit key"},
      {"--encrypt user owner 128 --use-aes=y --", "V 4 R 4, 128-bit key"},
      {"--encrypt user owner 256 --force-R5 --", "V 5 R 5, 256-bit key"},
      {"--encrypt user owner 256 --", "V 5 R 6, 256-bit key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string file = Path("encrypted.pdf");
    ASSERT_EQ(Shell(std::string("qpdf --stream-data=preserve ") + c.options + " " + pdf + " " + file).status, 0);
    for (const char* password : {"user", "owner"}) {
      ShellRun r = Shell("$PDFCODEC pdf list --password " + std::string(password) + " " + file);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(std::string("security: standard handler ") + c.line + "; password: " + password +
                           "; key check: equal\n"),
                std::string::npos)
          << r.out;
      // The probe stream, wherever qpdf numbered it, decodes to the text.
      const std::size_t probe = r.out.find("Probe/-");
      ASSERT_NE(probe, std::string::npos) << r.out;
      const std::size_t line = r.out.rfind('\n', probe) + 1;
      const std::string object = r.out.substr(line, r.out.find(' ', r.out.find_first_not_of(' ', line)) - line);
      ASSERT_EQ(Shell("$PDFCODEC pdf extract --password " + std::string(password) + " " + file + " " + object + " " +
                      Path("probe"))
                    .status,
                0);
      EXPECT_EQ(Text(Read("probe")), text);
    }
    ShellRun check = Shell("$PDFCODEC pdf check --password user " + file);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("differ from"), std::string::npos) << check.out;
    EXPECT_NE(Shell("$PDFCODEC pdf list --password wrong " + file + " 2>&1").status, 0);
  }
}

TEST_F(PdfCommand, DamagedFilesAndCapsAreReportedAndTheRestGoesOn) {
  Fixture f = GeneralFile();
  // A Flate stream cut short, and an xref table that points nowhere.
  std::string damaged = f.pdf;
  const std::size_t probe = damaged.find("/Type /Probe");
  const std::size_t data = damaged.find("stream\n", probe) + 7;
  for (std::size_t i = 100; i < 400; ++i) damaged[data + i] = static_cast<char>(0xA5 ^ i);
  damaged.replace(damaged.find("xref\n0 "), 4, "xfer");
  const std::string pdf = Write("damaged.pdf", damaged);
  ShellRun r = Shell("$PDFCODEC pdf check " + pdf + " 2>/dev/null");
  ASSERT_GE(r.status, 0) << r.out;  // exited, whatever it found
  EXPECT_NE(r.out.find("qpdf: "), std::string::npos) << r.out;
  EXPECT_EQ(Row(r.out, "ASCII85Decode FlateDecode"), (std::vector<int>{1, 1, 0, 0, 0, 0})) << r.out;
  EXPECT_EQ(Row(r.out, "FlateDecode"), (std::vector<int>{2, 1, 0, 0, 1, 0})) << r.out;
  r = Shell("$PDFCODEC pdf images " + pdf + " " + Path("img") + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;

  // The cap on decoded sizes, and raising it.
  const std::string good = Write("general.pdf", f.pdf);
  r = Shell("$PDFCODEC pdf extract --max-decoded 1000 " + good + " 7 " + Path("capped") + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("exceed 1000 bytes"), std::string::npos) << r.out;
  EXPECT_EQ(Shell("$PDFCODEC pdf extract --max-decoded 3000 " + good + " 7 " + Path("capped")).status, 0);
  // Parameters alone asking for rows of a gigabyte.
  PdfWriter rows;
  rows.Add("<< /Type /Catalog /Pages 2 0 R /S [3 0 R 4 0 R 5 0 R] >>");
  rows.Add("<< /Type /Pages /Kids [] /Count 0 >>");
  rows.AddStream("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 32 /BitsPerComponent 16 "
                 "/Columns 16777216 >> >>",
                 Zlib(FromText("abc")));
  // A stream given as its own parameter (as JBIG2Globals are given).
  rows.AddStream("<< /Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 4 0 R >> >>", Zlib(FromText("abc")));
  // The same sizes written as reals, which the filter reads as integers.
  rows.AddStream("<< /Filter /FlateDecode /DecodeParms << /Predictor 12.0 /Colors 32.0 /BitsPerComponent 16.0 "
                 "/Columns 16777216.0 >> >>",
                 Zlib(FromText("abc")));
  const std::string rows_pdf = Write("rows.pdf", rows.Build(1));
  r = Shell("$PDFCODEC pdf extract " + rows_pdf + " 3 " + Path("rows") + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("rows of 1073741824 bytes exceed the cap"), std::string::npos) << r.out;
  r = Shell("$PDFCODEC pdf extract " + rows_pdf + " 4 " + Path("rows") + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("streams nest too deep"), std::string::npos) << r.out;
  r = Shell("$PDFCODEC pdf extract " + rows_pdf + " 5 " + Path("rows") + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("rows of 1073741824 bytes exceed the cap"), std::string::npos) << r.out;

  // Ours and qpdf's both stop at the cap: reported, not a difference.
  r = Shell("$PDFCODEC pdf check --max-decoded 1000 " + good);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Row(r.out, "all"), (std::vector<int>{9, 1, 0, 8, 8, 0})) << r.out;
  EXPECT_NE(r.out.find("7 0 FlateDecode: ours: FlateDecode: the decoded data exceed 1000 bytes"), std::string::npos);
}

TEST_F(PdfCommand, BadInputAndUsage) {
  EXPECT_EQ(Shell("$PDFCODEC pdf 2>/dev/null").status, 2);
  EXPECT_EQ(Shell("$PDFCODEC pdf frob x.pdf 2>/dev/null").status, 2);
  EXPECT_EQ(Shell("$PDFCODEC pdf list " + Write("junk.pdf", "not a pdf") + " 2>/dev/null").status, 1);
  EXPECT_EQ(Shell("$PDFCODEC pdf list /nonexistent.pdf 2>/dev/null").status, 1);
  EXPECT_EQ(Shell("$PDFCODEC pdf list --bogus 1 x.pdf 2>/dev/null").status, 2);
  ShellRun help = Shell("$PDFCODEC pdf --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("pdfcodec pdf check FILE.pdf..."), std::string::npos);
}

TEST_F(PdfCommand, SharedTestDataPdfsCheckClean) {
  REQUIRE_SHARED_TESTDATA();
  std::string files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::SharedTestData()))
    if (entry.path().extension() == ".pdf") files += " '" + entry.path().string() + "'";
  if (files.empty()) GTEST_SKIP() << "../shared/testdata holds no PDF files yet";
  ShellRun r = Shell("$PDFCODEC pdf check" + files);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
