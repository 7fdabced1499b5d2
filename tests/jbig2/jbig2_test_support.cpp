/*
 * Converts between the tests' packed Bitmap rows and DJBig2Image with its own row stride, and
 * builds JBIG2 byte streams piece by piece: segment headers, page information and generic region
 * data coded by the library's arithmetic encoder. A plain pixel-by-pixel refinement encoder
 * produces code streams against which the byte-wise decoder is checked. DecodeStream drives one
 * DJbig2Codec in the order InitDecoder, PumpData in pieces, PreDecode, GetPageInfo, DecodePage and
 * GetPageData, and collects each answer in a PageResult.
 */
#include "jbig2_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "jbig2/generic_region.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"

namespace jbig2test {

// The input is read as P4: magic, width and height (with # comment lines skipped), one whitespace
// byte, then raw packed rows. A wrong magic is reported but parsing still goes on.
Bitmap ReadPbm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  EXPECT_EQ(magic, "P4") << path;
  auto next_number = [&] {
    for (;;) {
      in >> std::ws;
      if (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        continue;
      }
      std::uint32_t n = 0;
      in >> n;
      return n;
    }
  };
  Bitmap b;
  b.width = next_number();
  b.height = next_number();
  // PBM allows exactly one whitespace byte after the height; consuming it keeps the first row byte
  // from being skipped or misread.
  in.get();
  b.rows.resize(static_cast<std::size_t>((b.width + 7) / 8) * b.height);
  in.read(reinterpret_cast<char*>(b.rows.data()), static_cast<std::streamsize>(b.rows.size()));
  return b;
}

// Page rows sit StrideFor(width) bytes apart, which can be wider than the packed width. Only the
// packed bytes are copied, and the bits past the width are cleared. Width 10 gives 2 bytes per row
// and the mask 0xFF << 6 = 0xC0.
Bitmap FromPage(const std::uint8_t* data, std::uint32_t width, std::uint32_t height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  const std::uint32_t packed = (width + 7) / 8, stride = DJBig2Image::StrideFor(width);
  const auto mask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
  for (std::uint32_t y = 0; y < height; ++y) {
    b.rows.insert(b.rows.end(), data + static_cast<std::size_t>(y) * stride,
                  data + static_cast<std::size_t>(y) * stride + packed);
    b.rows.back() &= mask;
  }
  return b;
}

Bitmap FromImage(const DJBig2Image& image) { return FromPage(image.data, image.width, image.height); }

// The output is deterministic for a given seed. After the first row, a quarter of the rows copy
// the row above; the other rows set each pixel with density_percent % probability. Only x < width
// is set, so padding bits stay 0.
Bitmap RandomBitmap(std::uint32_t width, std::uint32_t height, std::uint32_t seed, int density_percent) {
  // Blobs rather than noise, so that contexts and typical rows both occur.
  std::mt19937 rng(seed);
  Bitmap b;
  b.width = width;
  b.height = height;
  const std::uint32_t packed = (width + 7) / 8;
  b.rows.assign(static_cast<std::size_t>(packed) * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    if (y > 0 && rng() % 4 == 0) {
      std::memcpy(&b.rows[y * packed], &b.rows[(y - 1) * packed], packed);
      continue;
    }
    for (std::uint32_t x = 0; x < width; ++x)
      if (static_cast<int>(rng() % 100) < density_percent)
        b.rows[y * packed + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return b;
}

// Clear(0) zeroes the stride bytes past the packed width, which the memcpy never touches.
void ToImage(const Bitmap& bitmap, DJBig2Image& image) {
  ASSERT_TRUE(image.Create(bitmap.width, bitmap.height));
  image.Clear(0);
  const std::uint32_t packed = (bitmap.width + 7) / 8;
  for (std::uint32_t y = 0; y < bitmap.height; ++y) std::memcpy(image.Row(y), &bitmap.rows[y * packed], packed);
}

// The value is appended most significant byte first: 0x01020304 becomes 01 02 03 04.
void AppendBE32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The header is the segment number, the type byte with 0x40 for a 4-byte page field, and the
// referred-to count: in the top 3 bits of one byte when 4 or fewer, else a 4-byte word whose top 3
// bits are all set. Each referred number takes 1, 2 or 4 bytes, chosen by this segment's own
// number (256, 65536). The data length 0xFFFFFFFF marks an unknown length.
Bytes SegmentHeader(const Segment& s) {
  Bytes out;
  AppendBE32(out, s.number);
  out.push_back(static_cast<std::uint8_t>(s.type | (s.long_page_field ? 0x40 : 0)));
  const std::size_t count = s.referred.size();
  if (count <= 4) {
    out.push_back(static_cast<std::uint8_t>(count << 5));
  } else {
    AppendBE32(out, 0xE0000000u | static_cast<std::uint32_t>(count));
    // One bit for the segment itself plus one per referred segment, rounded up: 5 referred need 1
    // byte and 8 need 2. All the bits stay 0.
    out.insert(out.end(), (count + 8) / 8, 0);  // retention bits
  }
  for (std::uint32_t r : s.referred) {
    if (s.number <= 256) {
      out.push_back(static_cast<std::uint8_t>(r));
    } else if (s.number <= 65536) {
      out.push_back(static_cast<std::uint8_t>(r >> 8));
      out.push_back(static_cast<std::uint8_t>(r));
    } else {
      AppendBE32(out, r);
    }
  }
  if (s.long_page_field)
    AppendBE32(out, s.page);
  else
    out.push_back(static_cast<std::uint8_t>(s.page));
  AppendBE32(out, s.unknown_length ? 0xFFFFFFFFu : static_cast<std::uint32_t>(s.data.size()));
  return out;
}

Bytes SegmentBytes(const Segment& s) {
  Bytes out = SegmentHeader(s);
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

// The 19 bytes are width, height, two zero resolutions, the flags byte and the 16-bit big-endian
// striping word.
Bytes PageInfoData(std::uint32_t width, std::uint32_t height, std::uint8_t flags, std::uint16_t striping) {
  Bytes d;
  AppendBE32(d, width);
  AppendBE32(d, height);
  AppendBE32(d, 0);
  AppendBE32(d, 0);
  d.push_back(flags);
  d.push_back(static_cast<std::uint8_t>(striping >> 8));
  d.push_back(static_cast<std::uint8_t>(striping));
  return d;
}

// The flags byte carries the template in bits 1-2 and TPGDON in bit 3, with the MMR bit left
// clear. SetNominalAt fills the same AT pixels the encoder then uses, so the written AT bytes and
// the code agree. Template 0 has four AT pairs (8 bytes); the others have one pair (2 bytes).
Bytes GenericRegionData(const Bitmap& bitmap, std::uint32_t x, std::uint32_t y, std::uint8_t op,
                        std::uint8_t gb_template, bool tpgdon) {
  Bytes d;
  AppendBE32(d, bitmap.width);
  AppendBE32(d, bitmap.height);
  AppendBE32(d, x);
  AppendBE32(d, y);
  d.push_back(op);
  d.push_back(static_cast<std::uint8_t>(gb_template << 1 | (tpgdon ? 8 : 0)));
  Jbig2GenericParams params;
  params.gb_template = gb_template;
  params.tpgdon = tpgdon;
  SetNominalAt(params);
  const std::size_t at_bytes = gb_template == 0 ? 8 : 2;
  for (std::size_t i = 0; i < at_bytes; ++i) d.push_back(static_cast<std::uint8_t>(params.at[i]));
  DJBig2Image image;
  ToImage(bitmap, image);
  Jbig2ByteBuffer code;
  EXPECT_EQ(EncodeGenericArith(params, image, code), 0);
  d.insert(d.end(), code.Data(), code.Data() + code.Size());
  return d;
}

namespace {

// The context number is built bit by bit from current-image pixels and from reference pixels
// shifted to (x - dx, y - dy): 13 bits for template 0 and 10 for template 1. The decoder must form
// the same number from its windows for its output to match.
std::uint32_t PlainRefinementContext(const Jbig2RefinementParams& p, const DJBig2Image& image, std::int64_t x,
                                     std::int64_t y) {
  const DJBig2Image& ref = *p.reference;
  const std::int64_t rx = x - p.dx, ry = y - p.dy;
  auto cur = [&](int dx, int dy) { return static_cast<std::uint32_t>(image.GetPixel(x + dx, y + dy)); };
  auto refp = [&](int dx, int dy) { return static_cast<std::uint32_t>(ref.GetPixel(rx + dx, ry + dy)); };
  if (p.gr_template == 0)
    return cur(-1, 0) | cur(1, -1) << 1 | cur(0, -1) << 2 | cur(p.at[0], p.at[1]) << 3 | refp(1, 1) << 4 |
           refp(0, 1) << 5 | refp(-1, 1) << 6 | refp(1, 0) << 7 | refp(0, 0) << 8 | refp(-1, 0) << 9 |
           refp(1, -1) << 10 | refp(0, -1) << 11 | refp(p.at[2], p.at[3]) << 12;
  return cur(-1, 0) | cur(1, -1) << 1 | cur(0, -1) << 2 | cur(-1, -1) << 3 | refp(1, 1) << 4 | refp(0, 1) << 5 |
         refp(1, 0) << 6 | refp(0, 0) << 7 | refp(-1, 0) << 8 | refp(0, -1) << 9;
}

// The reference value all 9 pixels around (x, y) share, or -1.
int UniformReference(const Jbig2RefinementParams& p, std::int64_t x, std::int64_t y) {
  // The 3x3 neighbourhood is centred on (x - dx, y - dy) in the reference.
  const int v = p.reference->GetPixel(x - p.dx, y - p.dy);
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i)
      if (p.reference->GetPixel(x - p.dx + i, y - p.dy + j) != v) return -1;
  return v;
}

}  // namespace

// With TPGRON, a row is typical when every pixel with a uniform 3x3 reference equals that value.
// The coded bit is typical XOR the previous LTP in a fixed context, so typical, typical, atypical
// rows code 1, 0, 1. In a typical row, pixels with a uniform reference are skipped because the
// decoder copies them.
void EncodeRefinementPlain(const Jbig2RefinementParams& p, const DJBig2Image& target, Jbig2ArithCoder& coder,
                           std::uint8_t* contexts) {
  int ltp = 0;
  for (std::int64_t y = 0; y < target.height; ++y) {
    if (p.tpgron) {
      bool typical = true;
      for (std::int64_t x = 0; x < target.width && typical; ++x) {
        const int v = UniformReference(p, x, y);
        typical = v < 0 || v == target.GetPixel(x, y);
      }
      coder.Encode(contexts[p.gr_template == 0 ? 0x100 : 0x080], (typical ? 1 : 0) ^ ltp);
      ltp = typical ? 1 : 0;
    }
    for (std::int64_t x = 0; x < target.width; ++x) {
      if (ltp && UniformReference(p, x, y) >= 0) continue;
      coder.Encode(contexts[PlainRefinementContext(p, target, x, y)], target.GetPixel(x, y));
    }
  }
}

// The contexts start at zero and the encoder is flushed, matching a decoder that starts fresh with
// RefinementContextSize zeroed contexts.
Bytes EncodeRefinementPlain(const Jbig2RefinementParams& params, const DJBig2Image& target) {
  std::vector<std::uint8_t> contexts(RefinementContextSize(params.gr_template), 0);
  Jbig2ByteBuffer out;
  Jbig2ArithCoder coder;
  coder.InitEncoder(&out);
  EncodeRefinementPlain(params, target, coder, contexts.data());
  coder.Flush();
  return Bytes(out.Data(), out.Data() + out.Size());
}

// The 8 identifying bytes, the flags byte 0x01 (sequential, page count present) and a zero 4-byte
// page count: 13 bytes, the length SplitGlobals assumes when bit 1 is clear.
Bytes SequentialFileHeader() { return {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 0}; }

PageResult DecodeStream(const Bytes& stream, std::size_t piece, std::uint32_t options, std::uint32_t index) {
  PageResult r;
  DJbig2Codec codec;
  codec.InitDecoder(options, nullptr, nullptr, nullptr, 0);
  // Pumping stops at the first nonzero PumpData answer, but PreDecode and the page queries still
  // run on what was accepted.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const std::size_t n = std::min(piece, stream.size() - at);
    r.pump = codec.PumpData(stream.data() + at, static_cast<std::uint32_t>(n));
    if (r.pump != 0) break;
  }
  r.predecode = codec.PreDecode();
  r.pages = codec.GetPagesCount();
  std::uint32_t w = 0, h = 0, xr = 0, yr = 0;
  // When the page is absent, decode stays 0 and page stays empty, so callers also check pages.
  if (codec.GetPageInfo(index, w, h, xr, yr) != 0) return r;
  r.decode = codec.DecodePage(index);
  if (const std::uint8_t* data = codec.GetPageData(index)) r.page = FromPage(data, w, h);
  return r;
}

}  // namespace jbig2test
