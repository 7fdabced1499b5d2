// Flate (zlib): DZip, a thin owner of one zlib stream driven piece by piece
// over caller buffers; the filter functions InflateBuff and DeflateBuff; and
// QK_crc32. zlib allocates through MKallocI/MKfree.
// The exported names here, spellings included (`Procceed`), are fixed by the
// library's interface: callers link against them, so do not rename or
// "correct" them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/qkio.h"

struct z_stream_s;

// Results are zlib's own codes (0 ok, 1 stream end, 2 dictionary needed,
// negative = zlib error); -1 where the stream is not (or already) set up.
class PDFCODECS_API DZip : public MKAllocated {
 public:
  DZip();
  ~DZip();
  DZip(const DZip&) = delete;
  DZip& operator=(const DZip&) = delete;

  std::int32_t InitDecompress(std::uint32_t window_bits);
  // Called again on a set-up stream, only the level changes (strategy 0).
  std::int32_t InitCompress(std::int32_t level, std::int32_t method, std::int32_t window_bits,
                            std::int32_t memory_level, std::int32_t strategy);
  void SetInBuffer(const std::uint8_t* input, std::uint32_t size);
  void SetOutBuffer(std::uint8_t* output, std::uint32_t size);
  std::uint32_t GetAvailIn() const;
  std::uint32_t GetAvailOut() const;
  void SetAvailIn(std::uint32_t size);
  void SetAvailOut(std::uint32_t size);
  std::int32_t Compress(std::int32_t flush);
  std::int32_t Decompress(std::int32_t flush);
  // deflate when compressing, inflate otherwise.
  std::int32_t Procceed(std::int32_t flush);
  std::int32_t DecompressSync();
  std::int32_t Reset();
  std::int32_t End();

  // zlib's allocation functions (zlib's voidpf and uInt are void* and
  // unsigned int).
  static void* zalloc(void* opaque, unsigned int items, unsigned int size);
  static void zfree(void* opaque, void* block);

 private:
  enum : std::uint32_t { kInitialised = 1 };
  enum Mode : std::int32_t { kNone = 0, kCompressing = 1, kDecompressing = 2 };
  bool Initialised() const { return (flags_ & kInitialised) != 0; }
  PDFCODECS_LOCAL z_stream_s* Stream() const;

  // zlib's stream record (z_stream) embedded as bytes, so that callers need
  // not see <zlib.h>; its size and alignment are checked where DZip is built.
  static constexpr std::size_t kStreamRecordBytes = 14 * sizeof(void*);
  alignas(void*) unsigned char stream_[kStreamRecordBytes];
  std::uint32_t flags_ = 0;
  std::int32_t mode_ = kNone;
};

// Inflates count bytes of in from position (a zlib stream with a 32 KB
// window). 0 on success; 0x42050017 (not a failure) when the data broke off
// or turned corrupt after some output, 0x82050017 when nothing could be
// inflated (count 0 included); 0x820503e8 out of memory; 0x82050001 for a
// negative count; or the failing stream operation's code.
PDFCODECS_API QKRESULT InflateBuff(QKIO* out, QKIO* in, std::int32_t count, std::int64_t position);

// Deflates count bytes of in from position at the given level (zlib wrapper,
// 32 KB window, memory level 9). 0x82050017 for any zlib failure, an invalid
// level and a count of 0 included.
PDFCODECS_API QKRESULT DeflateBuff(QKIO* out, QKIO* in, std::int32_t level, std::int32_t count,
                                   std::int64_t position);

// zlib's CRC-32, chained by passing the previous result; null data gives 0.
PDFCODECS_API std::uint32_t QK_crc32(std::uint32_t crc, const std::uint8_t* data, std::uint32_t length);
