// JBIG2Encode and JBIG2Encode2: one page of PDF rows (0 = black) in, an
// embedded JBIG2 stream out, through DJbig2Codec and DJBIG2_Codec.
#include <algorithm>
#include <memory>

#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "jbig2/jbig2_new.h"
#include "pdfcodecs/jbig2/jbig2_codec.h"
#include "pdfcodecs/jbig2/jbig2_filters.h"
#include "pdfcodecs/jbig2/jbig2_image.h"
#include "pdfcodecs/jbig2/jbig2_stream_encoder.h"
#include "pdfcodecs/result_codes.h"

namespace {

using pdfcodecs::frame::CodeOf;
using pdfcodecs::frame::WorkingBlock;
namespace rc = pdfcodecs::rc;

// Size of input reads and output writes in JBIG2Encode2.
constexpr std::uint32_t kBlock = 16384;

// The stream's size, after a seek to 0; a negative size means a failure.
std::int64_t SizeFromStart(QKIO* input) {
  const std::int64_t size = input->GetSize();
  if (size < 0) return size;
  // A failed seek is returned in place of the size.
  const std::int64_t r = input->Seek(0, 0);
  return r < 0 ? r : size;
}

}  // namespace

QKRESULT JBIG2Encode(QKIO* output, QKIO* input, std::uint32_t width, std::uint32_t height, std::uint32_t,
                     std::uint32_t mode) {
  // Here the size only rewinds the input and catches an I/O failure.
  if (const std::int64_t size = SizeFromStart(input); size < 0) return QKIOResultCode(size);
  if (mode > DJbig2Codec::kPageModeSymbols || width == 0 || height == 0) return -1;
  std::unique_ptr<DJBig2Image> image(DJBig2Image::New(width, height));
  if (!image) return rc::kOutOfMemory;
  const std::uint32_t packed = image->PackedRowBytes();
  // A short input fails its read with the end-of-data code: nothing is written.
  for (std::uint32_t y = 0; y < height; ++y)
    if (QKRESULT r = CodeOf(input->Read(image->Row(y), packed))) return r;
  // PDF rows use 0 for black while JBIG2 pixels use 1 for black, so the page is inverted before
  // encoding.
  image->Invert();
  std::unique_ptr<DJbig2Codec> codec(Jbig2New<DJbig2Codec>());
  if (!codec) return rc::kOutOfMemory;
  // The mode goes into bit 4 and up of the options word.
  codec->InitEncoder(mode << 4);
  if (std::int32_t r = codec->AddPage(image.get()); r < 0) return r;
  image.reset();
  return codec->Encode(output, DJbig2Codec::kSequential);
}

QKRESULT JBIG2Encode2(QKIO* output, QKIO* input, std::uint32_t width, std::uint32_t height, std::uint32_t,
                      std::uint32_t mode) {
  const std::int64_t size = SizeFromStart(input);
  if (size < 0) return QKIOResultCode(size);
  std::uint64_t left = static_cast<std::uint64_t>(size);
  // The first read takes the whole input or kBlock bytes, whichever is less.
  auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBlock));
  // One block holds the kBlock-byte output buffer, followed by the input buffer.
  WorkingBlock block(std::size_t{chunk} + kBlock);
  if (!block.Allocated()) return rc::kRuntimeOutOfMemory;
  std::uint8_t* out_buffer = block.Data();
  std::uint8_t* in_buffer = block.Data() + kBlock;
  std::unique_ptr<DJBIG2_Codec> codec(Jbig2New<DJBIG2_Codec>());
  if (!codec) return rc::kRuntimeOutOfMemory;
  if (codec->InitEncoder(1, -1) != 0 || codec->StartPage(width, height, mode, 0, 0, 0) != 0)
    return rc::kRuntimeCorruptData;
  for (;;) {
    // The input ended before the page did: nothing is written.
    if (chunk == 0) return rc::kEndOfData;
    if (QKRESULT r = CodeOf(input->Read(in_buffer, chunk))) return r;
    const std::int32_t more = codec->SetInBuffer(in_buffer, chunk);
    left -= chunk;
    // Example: a 20000-byte input reads 16384 bytes and then 3616; chunk is then 0, so a codec
    // that still asks for data gets kEndOfData.
    chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk, left));
    // A return of 1 from SetInBuffer asks for more input; any other value ends reading.
    if (more != 1) break;
  }
  const std::int32_t encoded = codec->Encode();
  // EndPage and Finish run even when Encode failed, before that failure is reported.
  codec->EndPage(0);
  codec->Finish(0);
  if (encoded == -1) return rc::kRuntimeCorruptData;
  while (const std::uint32_t pending = codec->GetAvailOut()) {
    // Output drains through the same buffer in pieces of at most kBlock bytes until nothing is
    // pending.
    const std::uint32_t n = std::min(pending, kBlock);
    codec->SetOutBuffer(out_buffer, n);
    if (QKRESULT r = CodeOf(output->Write(out_buffer, n))) return r;
  }
  return 0;
}
