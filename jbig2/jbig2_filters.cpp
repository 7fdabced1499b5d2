// JBIG2Decode: pumps a file header of its own (sequential, no page count),
// then the globals and the page stream into one decoder, and writes page 1
// complemented to the PDF sense.
#include "pdfcodecs/jbig2/jbig2_filters.h"

#include <algorithm>
#include <memory>

#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "jbig2/jbig2_new.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/result_codes.h"

namespace {

using pdfcodecs::frame::CodeOf;
using pdfcodecs::frame::WorkingBlock;
namespace rc = pdfcodecs::rc;

constexpr std::uint32_t kReadBlock = 8192;
constexpr std::uint8_t kEmbeddedFileHeader[13] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 0};

// Feeds length bytes at offset into the codec. A stream that ends early
// (a read that can deliver nothing more) ends the pumping without error:
// the segments received so far still decode.
QKRESULT PumpStream(DJbig2Codec& codec, QKIO* in, std::int64_t offset, std::int64_t length, std::uint8_t* block) {
  if (QKRESULT r = CodeOf(in->Seek(0, offset))) return r;
  std::uint64_t left = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  while (left > 0) {
    auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kReadBlock, left));
    std::int64_t got = in->Read(block, want);
    if (got < 0 && QKIOResultCode(got) == rc::kEndOfData) {
      // Short: read what is there, once.
      want = QKIOResultLow(got);
      if (want == 0) break;
      got = in->Read(block, want);
    }
    if (got < 0) return QKIOResultCode(got);
    left -= want;
    if (codec.PumpData(block, want) != 0) break;
    if (want < kReadBlock && left > 0) break;  // the short read reached the end
  }
  return 0;
}

}  // namespace

QKRESULT JBIG2Decode(QKIO* output, QKIO* input, std::int64_t input_offset, std::int64_t input_length, QKIO* globals,
                     std::int64_t globals_offset, std::int64_t globals_length, std::uint32_t& width,
                     std::uint32_t& height, int padded_rows) {
  WorkingBlock block(kReadBlock);
  if (!block.Allocated()) return rc::kOutOfMemory;
  std::unique_ptr<DJbig2Codec> codec(Jbig2New<DJbig2Codec>());
  if (!codec) return rc::kOutOfMemory;
  codec->InitDecoder(2, nullptr, nullptr, nullptr, 0);
  if (codec->PumpData(kEmbeddedFileHeader, sizeof kEmbeddedFileHeader) != 0) return rc::kCorruptData;
  if (QKRESULT r = CodeOf(input->Seek(0, 0))) return r;
  if (globals && globals_length != 0)
    if (QKRESULT r = PumpStream(*codec, globals, globals_offset, globals_length, block.Data())) return r;
  if (QKRESULT r = PumpStream(*codec, input, input_offset, input_length, block.Data())) return r;

  codec->PreDecode();
  const std::uint32_t pages = codec->GetPagesCount();
  if (pages == 0 || pages == 0xFFFFFFFFu) return rc::kCorruptData;
  std::uint32_t xres = 0, yres = 0;
  if (codec->GetPageInfo(0, width, height, xres, yres) != 0) return rc::kCorruptData;
  if (codec->DecodePage(0) != 0) return rc::kCorruptData;
  std::uint8_t* data = codec->GetPageData(0);
  if (!data) return rc::kCorruptData;

  const std::uint32_t stride = DJBig2Image::StrideFor(width);
  const std::uint64_t total = static_cast<std::uint64_t>(stride) * height;
  for (std::uint64_t i = 0; i < total; ++i) data[i] = static_cast<std::uint8_t>(~data[i]);
  if (padded_rows) {
    // One write of the whole page; the cap keeps it under 4 GiB.
    return CodeOf(output->Write(data, static_cast<std::uint32_t>(total)));
  }
  const std::uint32_t packed = (width + 7) / 8;
  for (std::uint32_t y = 0; y < height; ++y)
    if (QKRESULT r = CodeOf(output->Write(data + static_cast<std::uint64_t>(y) * stride, packed))) return r;
  return 0;
}
