#include "pdfcodecs/jpeg/dct_filters.h"

#include <new>

#include "frame/stream_io.h"
#include "pdfcodecs/jpeg/jpeg_core_io.h"
#include "pdfcodecs/result_codes.h"

using namespace pdfcodecs;

namespace {

// A stream failure met by a hook outranks the operation's success: the
// output is incomplete or was made from rows that could not be read.
QKRESULT WithStreamFailure(QKRESULT result, const JPEG_CoreIO& io) {
  return result >= 0 && io.FirstFailure() ? io.FirstFailure() : result;
}

JPEG_CoreIO* NewCoreIO(QKIO* out, QKIO* in, int mode = 0) {
  try {
    return new JPEG_CoreIO(out, in, mode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

QKRESULT DCT_Encode(QKIO* out, QKIO* in, std::uint32_t width, std::uint32_t height,
                    unsigned char components, unsigned char quality) {
  JPEG_CoreIO io(out, in);
  in->GetSize();
  if (QKRESULT failed = frame::SeekInput(in, 0)) return failed;
  const std::uint32_t color = components == 1 ? 0 : 1;
  const QKRESULT result = io.Encode(color, width, height, quality);
  // Encoding stops at the first failed hook, so that failure is the cause
  // of whatever the encoder then reported.
  return io.FirstFailure() ? io.FirstFailure() : result;
}

QKRESULT DCT_DecodeImage(QKIO* out, QKIO* in, std::int64_t position, JPEG_COLOR_SPACE space) {
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  JPEG_CoreIO* io = NewCoreIO(out, in);
  if (!io) return rc::kOutOfMemory;
  const QKRESULT result = WithStreamFailure(io->DecodeImage(in, out, space), *io);
  delete io;
  return result;
}

QKRESULT DCT_GetStreamInfo(QKIO* in, std::int64_t position, std::uint32_t& width, std::uint32_t& height,
                           std::uint32_t& components, std::uint32_t& bits, JPEG_COLOR_SPACE& space) {
  if (QKRESULT failed = frame::SeekInput(in, position)) return failed;
  JPEG_CoreIO* io = NewCoreIO(nullptr, in);
  if (!io) return rc::kOutOfMemory;
  const QKRESULT result = io->GetStreamInfo(in, width, height, components, bits, space);
  delete io;
  return result;
}

int DCDDecode(QKIO* out, QKIO* in, int mode) {
  JPEG_CoreIO* io = NewCoreIO(out, in, mode);
  if (!io) return 0;
  int done = 0;
  std::uint32_t color = 0, width = 0, height = 0;
  if (io->ReadPageInfo(&color, &width, &height) == rc::kDone)
    done = WithStreamFailure(io->Decode(mode, 0xFFFFFFFFu), *io) == rc::kDone ? 1 : 0;
  delete io;
  return done;
}
