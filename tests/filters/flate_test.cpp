#include "pdfcodecs/filters/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "filter_run.h"
#include "pdfcodecs/result_codes.h"
#include "recording_stream.h"
#include "sample_data.h"
#include "test_data.h"
#include "allocation_hooks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::RunFilter;
using pdfcodecs::rc::kCorruptAfterOutput;
using pdfcodecs::rc::kCorruptData;

// zlib called directly, as the independent encoder and decoder.
Bytes ZlibCompress(const Bytes& data, int level = 6) {
  uLongf n = compressBound(data.size());
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, data.data(), data.size(), level), Z_OK);
  out.resize(n);
  return out;
}

Bytes ZlibUncompress(const Bytes& data, std::size_t size) {
  Bytes out(size + 1);
  uLongf n = out.size();
  EXPECT_EQ(uncompress(out.data(), &n, data.data(), data.size()), Z_OK);
  out.resize(n);
  return out;
}

auto Deflate(std::int32_t level) {
  return [level](QKIO* out, QKIO* in, std::int32_t count, std::int64_t position) {
    return DeflateBuff(out, in, level, count, position);
  };
}

TEST(Flate, InflatesSharedFiles) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* name : {"license.txt", "page.pbm"}) {
    auto dir = testsupport::SharedTestData() / "filters";
    auto r = RunFilter(InflateBuff, testsupport::ReadFile(dir / (std::string(name) + ".flate")));
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.output, testsupport::ReadFile(dir / name)) << name;
  }
}

TEST(Flate, RoundTripsThroughZlibBothWays) {
  for (std::size_t n : {1u, 100u, 16383u, 16384u, 16385u, 50000u, 300000u}) {
    for (const Bytes& data : {testsupport::RandomData(n, 5), testsupport::RepetitiveData(n, 6)}) {
      auto inflated = RunFilter(InflateBuff, ZlibCompress(data));
      EXPECT_EQ(inflated.code, 0) << n;
      EXPECT_EQ(inflated.output, data) << n;
      for (int level : {0, 1, 9}) {
        auto deflated = RunFilter(Deflate(level), data);
        ASSERT_EQ(deflated.code, 0) << n;
        ASSERT_GE(deflated.output.size(), 2u);
        EXPECT_EQ(deflated.output[0], 0x78) << "zlib header of a 32 KB window";
        EXPECT_EQ(ZlibUncompress(deflated.output, n), data) << n << " level " << level;
      }
    }
  }
}

TEST(Flate, TruncatedAndCorruptData) {
  Bytes plain = testsupport::RepetitiveData(200000);
  Bytes whole = ZlibCompress(plain);
  Bytes half(whole.begin(), whole.begin() + whole.size() / 2);
  auto r = RunFilter(InflateBuff, half);
  EXPECT_EQ(r.code, kCorruptAfterOutput);
  ASSERT_GT(r.output.size(), 16384u);
  EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), plain.begin()));

  Bytes broken = whole;
  broken[whole.size() / 2] ^= 0xFF;
  broken[whole.size() / 2 + 1] ^= 0x5A;
  EXPECT_EQ(RunFilter(InflateBuff, broken).code, kCorruptAfterOutput);

  Bytes garbage = testsupport::RandomData(1000);
  garbage[0] = 0x12;  // not a zlib header
  r = RunFilter(InflateBuff, garbage);
  EXPECT_EQ(r.code, kCorruptData);
  EXPECT_TRUE(r.output.empty());

  // A stream that needs a preset dictionary cannot be inflated.
  EXPECT_EQ(RunFilter(InflateBuff, Bytes{0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00}).code, kCorruptData);
}

TEST(Flate, CountZeroLevelsAndStreamFailures) {
  EXPECT_EQ(RunFilter(InflateBuff, {}).code, kCorruptData);
  auto empty = RunFilter(Deflate(6), {});
  EXPECT_EQ(empty.code, kCorruptData);
  EXPECT_TRUE(empty.output.empty());
  EXPECT_EQ(RunFilter(Deflate(11), Bytes{1, 2, 3}).code, kCorruptData);

  const QKRESULT code = static_cast<QKRESULT>(0x82027777u);
  Bytes compressed = ZlibCompress(testsupport::RandomData(40000));
  for (const char* op : {"Seek", "Read", "Write"}) {
    testsupport::RecordingStream in(compressed), out;
    (op == std::string("Write") ? out : in).FailCall(op, 1, code);
    EXPECT_EQ(InflateBuff(&out, &in, static_cast<std::int32_t>(compressed.size()), 0), code) << op;
    EXPECT_TRUE(out.Written().empty()) << op;
  }
  // Truncated data whose last block cannot be written: the write's failure.
  Bytes half = ZlibCompress(testsupport::RandomData(40000));
  half.resize(half.size() / 2);
  testsupport::RecordingStream cut(half), refusing;
  refusing.FailCall("Write", 2, code);
  EXPECT_EQ(InflateBuff(&refusing, &cut, static_cast<std::int32_t>(half.size()), 0), code);

  testsupport::RecordingStream in, out;
  EXPECT_EQ(InflateBuff(&out, &in, -1, 0), pdfcodecs::rc::kInvalidArgument);
  EXPECT_EQ(DeflateBuff(&out, &in, 6, -1, 0), pdfcodecs::rc::kInvalidArgument);
}

TEST(Flate, AllocationFailuresFreeEverything) {
  Bytes compressed = ZlibCompress(testsupport::RepetitiveData(30000));
  for (std::uint64_t nth = 1; nth <= 6; ++nth) {
    auto before = mk_testing::LiveBlocks();
    mk_testing::FailNthAllocation(nth);
    auto r = RunFilter(InflateBuff, compressed);
    mk_testing::FailNthAllocation(0);
    EXPECT_EQ(mk_testing::LiveBlocks(), before) << nth;
    // Either ours, or the output stream's own when it cannot grow.
    if (r.code != 0) {
      EXPECT_TRUE(r.code == pdfcodecs::rc::kOutOfMemory || r.code == pdfcodecs::rc::kRuntimeOutOfMemory) << nth;
    }
  }
}

TEST(Flate, DZipDrivenPieceByPiece) {
  Bytes plain = testsupport::RepetitiveData(20000);
  Bytes compressed = ZlibCompress(plain);
  for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u}) {
    DZip zip;
    ASSERT_EQ(zip.InitDecompress(15), Z_OK);
    EXPECT_EQ(zip.InitDecompress(15), -1);
    Bytes out(plain.size() + 10);
    zip.SetOutBuffer(out.data(), static_cast<std::uint32_t>(out.size()));
    int result = Z_OK;
    for (std::size_t at = 0; at < compressed.size() && result == Z_OK; at += piece) {
      zip.SetInBuffer(compressed.data() + at, static_cast<std::uint32_t>(std::min(piece, compressed.size() - at)));
      while (zip.GetAvailIn() > 0 && result == Z_OK) result = zip.Procceed(Z_NO_FLUSH);
    }
    EXPECT_EQ(result, Z_STREAM_END) << piece;
    out.resize(out.size() - zip.GetAvailOut());
    EXPECT_EQ(out, plain) << piece;
    EXPECT_EQ(zip.End(), Z_OK);
    EXPECT_EQ(zip.Procceed(Z_NO_FLUSH), -1);
  }
}

TEST(Flate, Crc32) {
  const char* digits = "123456789";
  EXPECT_EQ(QK_crc32(0, reinterpret_cast<const std::uint8_t*>(digits), 9), 0xCBF43926u);
  std::uint32_t chained = QK_crc32(0, reinterpret_cast<const std::uint8_t*>(digits), 4);
  EXPECT_EQ(QK_crc32(chained, reinterpret_cast<const std::uint8_t*>(digits) + 4, 5), 0xCBF43926u);
  EXPECT_EQ(QK_crc32(0x1234, nullptr, 5), 0u);
}

}  // namespace
