/*
 * Adapts the JPEG2000_IO reader and writer to QKIO streams so that JPX image data can be measured,
 * decoded and encoded. Each entry point builds a JPEG2000_IO over the given streams and an input
 * offset. Decoding first reads the page header to report the dimensions, then rewinds and decodes
 * the whole image into the output stream. Encoding reads every raw pixel byte into one working
 * block before coding it. When a failure came from the output stream, the caller gets that
 * stream's own code instead of the codec's.
 */
#include "pdfcodecs/jpeg2000/jpx.h"

#include "frame/stream_io.h"
#include "frame/working_block.h"
#include "jpeg2000/jpeg2000_io.h"
#include "pdfcodecs/result_codes.h"

using namespace pdfcodecs;

namespace {

// A failure the output stream caused is reported as the stream's own code.
QKRESULT OutputCodeOr(const JPEG2000_IO& io, QKRESULT result) {
  // Only a negative result is rewritten, and only when the output hooks also recorded a failure;
  // success and input-side errors pass through unchanged.
  return result < 0 && io.LastOutputResult() < 0 ? QKIOResultCode(io.LastOutputResult()) : result;
}

}  // namespace

// The outputs are zeroed before the header is read, so a failing call leaves zero sizes and
// JPEG_CS_UNKNOWN behind.
QKRESULT J2K_GetStreamInfo(QKIO* in, std::int64_t offset, std::uint32_t& width, std::uint32_t& height,
                           std::uint32_t& components, std::uint32_t& bits, JPEG_COLOR_SPACE& color_space) {
  if (QKRESULT failed = frame::SeekInput(in, offset)) return failed;
  JPEG2000_IO io(nullptr, in, offset);
  width = height = components = bits = 0;
  color_space = JPEG_CS_UNKNOWN;
  std::uint16_t n = 0;
  std::uint8_t depth = 0;
  std::uint32_t space = 0;
  int raw = 0;
  QKRESULT r = io.GetPageInfo(&n, &height, &width, &depth, &space, &raw);
  if (r < 0) return r;
  components = n;
  // The header stores the depth as bits minus one; a stored 7 becomes 8 bits.
  bits = depth + 1u;
  // Any component count other than one is reported as RGB.
  color_space = n == 1 ? JPEG_CS_GRAYSCALE : JPEG_CS_RGB;
  return 0;
}

QKRESULT J2K_Decode(QKIO* out, QKIO* in, std::uint32_t* width, std::uint32_t* height, std::uint8_t* components,
                    std::int64_t offset) {
  if (QKRESULT failed = frame::SeekInput(in, offset)) return failed;
  JPEG2000_IO io(out, in, offset);
  std::uint16_t n = 0;
  std::uint32_t w = 0, h = 0, space = 0;
  std::uint8_t depth = 0;
  int raw = 0;
  QKRESULT r = io.GetPageInfo(&n, &h, &w, &depth, &space, &raw);
  if (r < 0) return r;
  if (width) *width = w;
  if (height) *height = h;
  if (components) *components = static_cast<std::uint8_t>(n);
  // The header read moved the input on, so it is sought back to position 0 before the full decode.
  if (io.Input_Seek(0, 0) != 0) return QKIOResultCode(io.LastResult());
  return OutputCodeOr(io, io.Decode());
}

QKRESULT J2K_Encode(QKIO* out, QKIO* in, std::uint32_t width, std::uint32_t height, std::uint8_t components,
                    std::uint8_t rate) {
  JPEG2000_IO io(out, in, 0);
  in->GetSize();
  if (QKRESULT failed = frame::SeekInput(in, 0)) return failed;
  // One row is the component count times the width in bytes; three components at 1000 pixels give
  // 3000 bytes.
  io.row_bytes = std::uint32_t{components} * width;
  const std::uint64_t size = std::uint64_t{components} * width * height;
  // The 64-bit product guards against overflow; for example, 4 × 40000 × 40000 is 6.4e9 bytes,
  // which is past the limit.
  if (size > UINT32_MAX) return rc::kRuntimeOutOfMemory;  // more than one read can carry
  frame::WorkingBlock pixels(static_cast<std::size_t>(size));
  if (!pixels.Allocated()) return rc::kRuntimeOutOfMemory;
  // Never code bytes that were not read.
  if (QKRESULT failed = frame::ReadExactly(in, pixels.Data(), static_cast<std::uint32_t>(size))) return failed;
  // The precision passed is eight bits per component, so three components give 24.
  const QKRESULT result = io.Encode(JPEG2000_FMT_CODESTREAM, width, height, std::uint32_t{components} * 8,
                                    components, pixels.Data(), rate);
  return OutputCodeOr(io, result);
}
