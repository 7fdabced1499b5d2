// The JBIG2 encoders end to end: every page mode and organisation through
// our decoder and through jbig2dec, on generated edge pages and on the
// shared real pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>

#include "jbig2/segment.h"
#include "encoder_test_pages.h"
#include "jbig2_test_support.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "recording_stream.h"
#include "scratch_files.h"
#include "test_data.h"

namespace {

using jbig2test::Bitmap;
using jbig2test::Bytes;
using jbig2test::Blank;
using jbig2test::Draw;


// `make` builds the page only when called. SetUp calls it after the shared-data check, so the PBM
// files are read only by tests that may use them.
struct PageCase {
  const char* name;
  std::function<Bitmap()> make;
};

// Paths are relative to the working directory the tests run in.
const std::filesystem::path kSharedBitmap = "../shared/testdata/jbig2/bitmap.pbm";
const std::filesystem::path kSharedTextPage = "../shared/testdata/pages/text-a4-300dpi.pbm";

// Rebuilt on every call. The parameter generator and the name generator both index into it, so
// entries keep their order.
std::vector<PageCase> Pages() {
  return {
      {"one_black_pixel", [] { return Blank(1, 1, true); }},
      {"one_white_pixel", [] { return Blank(1, 1); }},
      {"width_10", [] { return jbig2test::RandomBitmap(10, 23, 7); }},
      {"all_white", [] { return Blank(40, 30); }},
      {"all_black", [] { return Blank(37, 30, true); }},
      {"majority_black",
       [] {
         Bitmap b = Blank(50, 40, true);
         Draw(b, 3, 4, {"###", "# #", "###"});  // a white ring and a white dot in black
         jbig2test::SetPixel(b, 20, 20, false);
         jbig2test::SetPixel(b, 21, 21, false);
         jbig2test::SetPixel(b, 49, 39, false);
         return b;
       }},
      {"diagonal_component",
       [] {
         Bitmap b = Blank(33, 33);
         for (std::uint32_t i = 0; i < 33; ++i) jbig2test::SetPixel(b, i, i);
         return b;
       }},
      {"two_identical_glyphs",
       [] {
         Bitmap b = Blank(60, 20);
         Draw(b, 5, 3, {" ## ", "#  #", "####", "#  #"});
         Draw(b, 40, 9, {" ## ", "#  #", "####", "#  #"});
         return b;
       }},
      {"same_size_different_glyphs",
       [] {
         Bitmap b = Blank(40, 20);
         Draw(b, 2, 2, {"#  ", "#  ", "###"});   // same box and pixel count,
         Draw(b, 12, 2, {"  #", "  #", "###"});  // mirrored
         Draw(b, 22, 5, {"###", "#  ", "#  "});
         Draw(b, 30, 2, {"#  ", "#  ", "###"});
         return b;
       }},
      {"random_noise", [] { return jbig2test::RandomBitmap(97, 61, 11, 30); }},
      {"shared_bitmap", [] { return jbig2test::ReadPbm(kSharedBitmap); }},
      {"shared_text_page", [] { return jbig2test::ReadPbm(kSharedTextPage); }},
  };
}

// rfind with position 0 matches only at the start, so this is a prefix test for "shared_".
bool NeedsSharedData(const std::string& name) { return name.rfind("shared_", 0) == 0; }

// How the stream is written: Encode flags and encoder option bits.
struct Form {
  const char* name;
  std::uint32_t flags;
  std::uint32_t options;
  // True for forms without a file header. The decoders are then told to expect an embedded stream.
  bool embedded;  // no file header
};

const Form kForms[] = {
    {"embedded", DJbig2Codec::kSequential, 0, true},
    {"embedded_end_of_page", 0, DJbig2Codec::kEndOfPageSegments, true},
    {"sequential_file", DJbig2Codec::kSequential | DJbig2Codec::kFileHeader | DJbig2Codec::kEndOfFile,
     DJbig2Codec::kEndOfPageSegments, false},
    {"random_access_file", DJbig2Codec::kFileHeader | DJbig2Codec::kEndOfFile, 0, false},
    {"embedded_end_of_file", DJbig2Codec::kEndOfFile, 0, true},
    {"sequential_file_without_end", DJbig2Codec::kSequential | DJbig2Codec::kFileHeader, 0, false},
    // The end-of-file segment is written even when not asked for.
    {"random_access_file_end_implied", DJbig2Codec::kFileHeader, DJbig2Codec::kEndOfPageSegments, false},
};

// Page mode goes in the high nibble and the form's option bits are ORed into the low bits, as in
// the parts tests.
Bytes EncodePage(const Bitmap& page, std::uint32_t mode, const Form& form) {
  DJBig2Image image;
  jbig2test::ToImage(page, image);
  DJbig2Codec codec;
  codec.InitEncoder(mode << 4 | form.options);
  EXPECT_EQ(codec.AddPage(&image), 0);
  testsupport::RecordingStream out;
  EXPECT_EQ(codec.Encode(&out, form.flags), 0);
  return out.Written();
}

// Until the decoder has symbol dictionaries, segment type 0 is stored as a
// plain segment.
bool OurDecoderReadsSymbols() {
  // A symbol-dictionary type the decoder cannot read comes back as a plain Jbig2Segment. A null
  // probe also counts as unsupported.
  std::unique_ptr<Jbig2Segment> probe(CreateJbig2Segment(kJbig2SymbolDictionary));
  return probe && typeid(*probe) != typeid(Jbig2Segment);
}

std::optional<Bitmap> DecodeWithJbig2dec(const Bytes& stream, bool embedded) {
  const std::string in = testsupport::ScratchFile("jbig2enc", "in.jb2");
  const std::string out = testsupport::ScratchFile("jbig2enc", "out.pbm");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                            static_cast<std::streamsize>(stream.size()));
  // Removing an old output first keeps a leftover PBM from passing as jbig2dec's result.
  std::filesystem::remove(out);
  const std::string command =
      std::string("jbig2dec -q ") + (embedded ? "--embedded " : "") + "-t pbm -o '" + out + "' '" + in + "' 2>&1";
  const int status = std::system(command.c_str());
  std::filesystem::remove(in);
  // A non-zero exit status or a missing output file both mean jbig2dec refused the stream.
  if (status != 0 || !std::filesystem::exists(out)) return std::nullopt;
  Bitmap page = jbig2test::ReadPbm(out);
  std::filesystem::remove(out);
  return page;
}

bool HaveJbig2dec() { return std::system("jbig2dec --version >/dev/null 2>&1") == 0; }

using RoundTripParam = std::tuple<std::size_t, std::uint32_t, std::size_t>;  // page, mode, form

class EncoderRoundTrip : public ::testing::TestWithParam<RoundTripParam> {
 protected:
  void SetUp() override {
    const auto [page_index, mode, form_index] = GetParam();
    page_case_ = Pages()[page_index];
    mode_ = mode;
    form_ = kForms[form_index];
    // Must run before make(): shared pages read their PBM from disk when built.
    if (NeedsSharedData(page_case_.name)) REQUIRE_SHARED_TESTDATA();
    page_ = page_case_.make();
    stream_ = EncodePage(page_, mode_, form_);
  }
  PageCase page_case_;
  std::uint32_t mode_ = 0;
  Form form_{};
  Bitmap page_;
  Bytes stream_;
};

TEST_P(EncoderRoundTrip, OurDecoderGivesThePageBack) {
  if (mode_ == DJbig2Codec::kPageModeSymbols && !OurDecoderReadsSymbols())
    GTEST_SKIP() << "this decoder does not read symbol dictionaries yet; jbig2dec checks symbol mode";
  const jbig2test::PageResult r =
      jbig2test::DecodeStream(stream_, 4096, form_.embedded ? DJbig2Codec::kEmbedded : 0);
  // A random-access file is complete once its last data have arrived.
  EXPECT_EQ(r.pump, form_.flags & DJbig2Codec::kSequential || form_.embedded ? 0 : 1);
  EXPECT_EQ(r.predecode, 0);
  EXPECT_EQ(r.decode, 0);
  EXPECT_EQ(r.pages, 1u);
  EXPECT_TRUE(r.page == page_) << "the decoded page differs";
}

TEST_P(EncoderRoundTrip, Jbig2decGivesThePageBack) {
  if (!HaveJbig2dec()) GTEST_SKIP() << "jbig2dec is not installed (scripts/bootstrap.sh installs it)";
  const std::optional<Bitmap> decoded = DecodeWithJbig2dec(stream_, form_.embedded);
  ASSERT_TRUE(decoded.has_value()) << "jbig2dec refused the stream";
  EXPECT_TRUE(*decoded == page_) << "jbig2dec decodes another page";
}

// 12 pages × 3 modes × 7 forms give 252 parameter sets, each run by both tests. Names join page,
// mode and form, for example "all_white_mode1_embedded". This relies on every page and form name
// being a valid identifier.
INSTANTIATE_TEST_SUITE_P(AllPagesModesAndForms, EncoderRoundTrip,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Pages().size()),
                                            ::testing::Values(0u, 1u, 2u),
                                            ::testing::Range<std::size_t>(0, std::size(kForms))),
                         [](const ::testing::TestParamInfo<RoundTripParam>& param) {
                           return std::string(Pages()[std::get<0>(param.param)].name) + "_mode" +
                                  std::to_string(std::get<1>(param.param)) + "_" +
                                  kForms[std::get<2>(param.param)].name;
                         });

}  // namespace
