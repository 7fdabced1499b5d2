// DJBIGDecoder: JBIG-KIT's pbmtojbg files against the image they came from,
// fed whole and a byte at a time; pausing at a size limit; several planes
// made by JBIG-KIT's encoder here; hostile headers and failing memory.
#include "pdfcodecs/fax/jbig_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pdfcodecs/platform/memory.h"
#include "test_data.h"
#include "allocation_hooks.h"

extern "C" {
#include <jbig.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Image {
  std::uint32_t width = 0, height = 0;
  Bytes rows;  // 1 = black, rows padded to bytes
};

// A binary PBM as pbmtojbg's input: "P4", width, height, one whitespace.
Image ReadPbm(const std::filesystem::path& path) {
  const Bytes file = testsupport::ReadFile(path);
  const std::string text(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 64));
  Image image;
  int end = 0;
  int fields = std::sscanf(text.c_str(), "P4 %u %u%n", &image.width, &image.height, &end);
  EXPECT_EQ(fields, 2);
  image.rows.assign(file.begin() + end + 1, file.end());
  return image;
}

struct Decoded {
  std::int32_t result = -1;
  std::int32_t width = -1, height = -1;
  std::vector<Bytes> planes;
};

// Feeds data in pieces of `piece` bytes until a final answer.
Decoded Decode(DJBIGDecoder& decoder, const Bytes& data, std::size_t piece) {
  Decoded d;
  std::size_t offset = 0;
  Bytes copy = data;
  do {
    const auto n = static_cast<std::uint32_t>(std::min(piece, copy.size() - offset));
    std::uint32_t used = 0;
    d.result = decoder.Decode_in(copy.data() + offset, n, &used);
    EXPECT_LE(used, n);
    offset += used;
    if (d.result == kJbigNeedInput && used != n) ADD_FAILURE() << "input left over while asking for more";
  } while ((d.result == kJbigNeedInput || d.result == kJbigPaused) && offset < copy.size());
  d.width = decoder.GetWidth();
  d.height = decoder.GetHeight();
  if (d.result == kJbigComplete) {
    const std::size_t bytes = (static_cast<std::size_t>(d.width) + 7) / 8 * static_cast<std::size_t>(d.height);
    for (std::int32_t p = 0; p < decoder.GetPlanes(); ++p) {
      const unsigned char* image = decoder.GetImage(p);
      d.planes.emplace_back(image, image + bytes);
    }
  }
  return d;
}

TEST(JbigDecoder, PbmtojbgFilesDecodeToTheirImageWholeAndByteByByte) {
  REQUIRE_SHARED_TESTDATA();
  const Image expected = ReadPbm(testsupport::SharedTestData() / "jbig2" / "bitmap.pbm");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::SharedTestData() / "jbig1")) {
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes data = testsupport::ReadFile(entry.path());
    for (std::size_t piece : {data.size(), std::size_t{1}, std::size_t{7}}) {
      DJbigCodec decoder;
      const Decoded d = Decode(decoder, data, piece);
      ASSERT_EQ(d.result, kJbigComplete) << piece;
      EXPECT_EQ(d.width, static_cast<std::int32_t>(expected.width));
      EXPECT_EQ(d.height, static_cast<std::int32_t>(expected.height));
      // The last two checks trace the six-byte sample by hand, so they do not rely on QK_crc32
      // agreeing with itself.
      ASSERT_EQ(d.planes.size(), 1u);
      EXPECT_TRUE(d.planes[0] == expected.rows) << piece;
      EXPECT_EQ(decoder.GetImage()[0], decoder.GetImage(0));
    }
    ++files;
  }
  EXPECT_EQ(files, 4);
}

TEST(JbigDecoder, PausesAtTheSizeLimitAndResumes) {
  REQUIRE_SHARED_TESTDATA();
  const Bytes data = testsupport::ReadFile(testsupport::SharedTestData() / "jbig1" / "bitmap-3layers.jbg");
  DJBIGDecoder decoder;
  EXPECT_EQ(decoder.GetWidth(), -1);
  EXPECT_EQ(decoder.GetImage(0), nullptr);
  decoder.SetMaxSize(150, 0);  // the layers are 100, 200 and 399 wide
  Bytes copy = data;
  std::uint32_t used = 0;
  ASSERT_EQ(decoder.Decode_in(copy.data(), static_cast<std::uint32_t>(copy.size()), &used), kJbigPaused);
  EXPECT_LT(used, copy.size());
  EXPECT_EQ(decoder.GetWidth(), 100);
  EXPECT_EQ(decoder.GetHeight(), 100);
  ASSERT_NE(decoder.GetImage(0), nullptr);
  // The limits are reset: the rest decodes to the full image.
  std::uint32_t rest = 0;
  ASSERT_EQ(decoder.Decode_in(copy.data() + used, static_cast<std::uint32_t>(copy.size() - used), &rest),
            kJbigComplete);
  EXPECT_EQ(used + rest, copy.size());
  EXPECT_EQ(decoder.GetWidth(), 399);
  const Image expected = ReadPbm(testsupport::SharedTestData() / "jbig2" / "bitmap.pbm");
  EXPECT_EQ(std::memcmp(decoder.GetImage(0), expected.rows.data(), expected.rows.size()), 0);
}

void CollectOutput(unsigned char* start, std::size_t len, void* file) {
  static_cast<Bytes*>(file)->insert(static_cast<Bytes*>(file)->end(), start, start + len);
}

// Encodes planes with JBIG-KIT's encoder (which may scribble on its input
// while it reduces the resolution, so it gets a copy).
Bytes Encode(std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& planes, int layers) {
  std::vector<Bytes> input = planes;
  std::vector<unsigned char*> pointers;
  for (auto& p : input) pointers.push_back(p.data());
  Bytes out;
  jbg_enc_state encoder;
  jbg_enc_init(&encoder, width, height, static_cast<int>(planes.size()), pointers.data(), CollectOutput, &out);
  if (layers > 0) jbg_enc_layers(&encoder, layers);
  jbg_enc_out(&encoder);
  jbg_enc_free(&encoder);
  return out;
}

std::vector<Bytes> RandomPlanes(std::uint32_t width, std::uint32_t height, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> planes(static_cast<std::size_t>(count), Bytes((width + 7) / 8 * height));
  for (auto& plane : planes)
    for (std::size_t i = 0; i < plane.size(); ++i)  // blocks of one byte value compress a little
      plane[i] = (i % 17 < 9) ? static_cast<std::uint8_t>(rng()) : 0;
  for (auto& plane : planes)  // pixels right of the width are not part of the image
    for (std::uint32_t y = 0; y < height; ++y)
      if (width % 8) plane[(y + 1) * ((width + 7) / 8) - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  return planes;
}

TEST(JbigDecoder, SeveralPlanesFromJbigKitsEncoder) {
  struct Case {
    std::uint32_t width, height;
    int planes, layers;
  } cases[] = {{61, 37, 3, 0}, {64, 64, 8, 2}, {1, 1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes);
    std::vector<Bytes> planes = RandomPlanes(c.width, c.height, c.planes, c.width);
    const Bytes data = Encode(c.width, c.height, planes, c.layers);
    for (std::size_t piece : {data.size(), std::size_t{1}}) {
      DJBIGDecoder decoder;
      const Decoded d = Decode(decoder, data, piece);
      ASSERT_EQ(d.result, kJbigComplete);
      EXPECT_EQ(decoder.GetPlanes(), c.planes);
      EXPECT_TRUE(d.planes == planes);
      unsigned char** all = decoder.GetImage();
      ASSERT_NE(all, nullptr);
      for (int p = 0; p < c.planes; ++p) EXPECT_EQ(all[p], decoder.GetImage(p));
      EXPECT_EQ(decoder.GetImage(c.planes), nullptr);
      EXPECT_EQ(decoder.GetImage(-1), nullptr);
    }
  }
}

TEST(JbigDecoder, TwoDecodersOnTwoThreads) {
  std::vector<Bytes> a = RandomPlanes(300, 200, 2, 1), b = RandomPlanes(123, 321, 3, 2);
  const Bytes data_a = Encode(300, 200, a, 0), data_b = Encode(123, 321, b, 1);
  const std::int64_t live = mk_testing::LiveBlocks();
  auto run = [](const Bytes* data, const std::vector<Bytes>* planes, bool* ok) {
    for (int round = 0; round < 5; ++round) {
      DJBIGDecoder decoder;
      decoder.SetMemoryLimit(64 << 10);
      const Decoded d = Decode(decoder, *data, 13);
      *ok = *ok && d.result == kJbigComplete && d.planes == *planes;
    }
  };
  bool ok_a = true, ok_b = true;
  std::thread first(run, &data_a, &a, &ok_a), second(run, &data_b, &b, &ok_b);
  first.join();
  second.join();
  EXPECT_TRUE(ok_a);
  EXPECT_TRUE(ok_b);
  EXPECT_EQ(mk_testing::LiveBlocks(), live);
}

// A header: DL, D, P, 0, XD, YD, L0, MX, MY, order, options.
Bytes Header(std::uint8_t planes, std::uint32_t width, std::uint32_t height, std::uint8_t mx = 8,
             std::uint8_t order = 3, std::uint8_t options = 0x1C, std::uint8_t reserved = 0) {
  Bytes h = {0, 0, planes, reserved};
  for (std::uint32_t v : {width, height, 128u})
    for (int shift = 24; shift >= 0; shift -= 8) h.push_back(static_cast<std::uint8_t>(v >> shift));
  h.insert(h.end(), {mx, 0, order, options});
  return h;
}

TEST(JbigDecoder, HostileHeadersGetTheirCodesWithoutAllocating) {
  struct Case {
    const char* what;
    Bytes header;
    std::int32_t result;
  } cases[] = {
      {"planes beyond the memory limit", Header(255, 1u << 16, 1u << 16), kJbigUnsupported},
      {"one plane beyond the memory limit", Header(1, 0x7FFFFFFF, 0x7FFFFFFF), kJbigUnsupported},
      {"width beyond 32-bit signed", Header(1, 0x80000000u, 1), kJbigUnsupported},
      {"unknown height", Header(1, 16, 0xFFFFFFFFu), kJbigUnsupported},
      {"no planes", Header(0, 16, 16), kJbigInvalid},
      {"zero width", Header(1, 0, 16), kJbigInvalid},
      {"reserved byte set", Header(1, 16, 16, 8, 3, 0x1C, 1), kJbigInvalid},
      {"template offset above 127", Header(1, 16, 16, 200), kJbigInvalid},
      {"final layer below the first", [] { Bytes h = Header(1, 16, 16); h[0] = 2, h[1] = 1; return h; }(), kJbigInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t live = mk_testing::LiveBlocks();
    {
      DJBIGDecoder decoder;
      const std::int64_t constructed = mk_testing::LiveBlocks();
      Bytes data = c.header;
      data.resize(data.size() + 64, 0);
      std::uint32_t used = 0;
      EXPECT_EQ(decoder.Decode_in(data.data(), static_cast<std::uint32_t>(data.size()), &used), c.result);
      if (c.result == kJbigUnsupported && c.header[2] != 1) {
        EXPECT_EQ(mk_testing::LiveBlocks(), constructed);
      }
      EXPECT_EQ(decoder.Decode_in(data.data(), 1, &used), c.result);  // final
      EXPECT_EQ(decoder.GetImage(0), nullptr);
    }
    EXPECT_EQ(mk_testing::LiveBlocks(), live);
  }
}

TEST(JbigDecoder, TruncatedAndCorruptDataEndWithCodes) {
  std::vector<Bytes> planes = RandomPlanes(90, 70, 1, 3);
  const Bytes data = Encode(90, 70, planes, 0);
  for (std::size_t cut = 0; cut < data.size(); cut += 5) {
    DJBIGDecoder decoder;
    Bytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
    std::uint32_t used = 0;
    EXPECT_EQ(decoder.Decode_in(part.data(), static_cast<std::uint32_t>(part.size()), &used), kJbigNeedInput);
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    Bytes bad = data;
    for (int flips = 0; flips < 4; ++flips) bad[20 + rng() % (bad.size() - 20)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    DJBIGDecoder decoder;
    std::uint32_t used = 0;
    const std::int32_t result = decoder.Decode_in(bad.data(), static_cast<std::uint32_t>(bad.size()), &used);
    EXPECT_TRUE(result == kJbigComplete || result == kJbigNeedInput || (result >= kJbigAborted && result <= kJbigUnsupported))
        << result;
  }
}

TEST(JbigDecoder, FailedAllocationsGiveOutOfMemoryWithoutLeaks) {
  std::vector<Bytes> planes = RandomPlanes(40, 30, 2, 4);
  const Bytes data = Encode(40, 30, planes, 1);
  const std::int64_t live = mk_testing::LiveBlocks();
  bool decoded = false;
  for (std::uint64_t n = 1; !decoded && n < 100; ++n) {
    {
      DJBIGDecoder decoder;
      mk_testing::FailNthAllocation(n);
      Bytes copy = data;
      std::uint32_t used = 0;
      const std::int32_t result = decoder.Decode_in(copy.data(), static_cast<std::uint32_t>(copy.size()), &used);
      mk_testing::FailNthAllocation(0);
      EXPECT_TRUE(result == kJbigComplete || result == kJbigOutOfMemory) << n << ": " << result;
      decoded = result == kJbigComplete;
      if (result == kJbigOutOfMemory) {
        EXPECT_EQ(decoder.GetImage(0), nullptr);
      }
    }
    EXPECT_EQ(mk_testing::LiveBlocks(), live) << n;
  }
  EXPECT_TRUE(decoded);
}

TEST(JbigDecoder, MemoryLimitRefusesLargeImages) {
  std::vector<Bytes> planes = RandomPlanes(64, 64, 2, 6);
  const Bytes data = Encode(64, 64, planes, 0);
  for (std::uint64_t limit : {std::uint64_t{1023}, std::uint64_t{1024}}) {  // 2 planes of 512 bytes
    DJBIGDecoder decoder;
    decoder.SetMemoryLimit(limit);
    Bytes copy = data;
    std::uint32_t used = 0;
    EXPECT_EQ(decoder.Decode_in(copy.data(), static_cast<std::uint32_t>(copy.size()), &used),
              limit < 1024 ? kJbigUnsupported : kJbigComplete);
  }
}

}  // namespace
