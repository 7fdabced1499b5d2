// Flate (zlib): DZip, a thin owner of one zlib stream driven piece by piece
// over caller buffers; the filter functions InflateBuff and DeflateBuff; and
// QK_crc32. zlib allocates through MKallocI/MKfree.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "pdfcodecs/export.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/platform/qkio.h"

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
  std::uint32_t GetAvailIn() const { return stream_.avail_in; }
  std::uint32_t GetAvailOut() const { return stream_.avail_out; }
  void SetAvailIn(std::uint32_t size) { stream_.avail_in = size; }
  void SetAvailOut(std::uint32_t size) { stream_.avail_out = size; }
  std::int32_t Compress(std::int32_t flush);
  std::int32_t Decompress(std::int32_t flush);
  // deflate when compressing, inflate otherwise.
  std::int32_t Procceed(std::int32_t flush);
  std::int32_t DecompressSync();
  std::int32_t Reset();
  std::int32_t End();

  static voidpf zalloc(voidpf opaque, uInt items, uInt size);
  static void zfree(voidpf opaque, voidpf block);

 private:
  enum : std::uint32_t { kInitialised = 1 };
  enum Mode : std::int32_t { kNone = 0, kCompressing = 1, kDecompressing = 2 };
  bool Initialised() const { return (flags_ & kInitialised) != 0; }

  z_stream stream_;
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
