// QKFileStream: a QKIO over a POSIX file descriptor.
//
// Regular files support every operation. Other descriptors (pipes,
// terminals) are sequential: writing works, seeking only to the current
// position, and reading is refused because a short read could not be undone
// the way QKIO's end-of-data rule requires.
//
// Reads are served from a 64 KiB cache and consecutive writes are gathered
// in a 64 KiB buffer, so that codecs that move a byte at a time stay cheap.
// Buffered bytes reach the file on Flush, on any other operation, and on
// Close; call Flush to learn whether the last of them could be written.
// The exported names here, spellings included, are fixed by the library's
// interface: callers link against them, so do not rename or "correct" them.
#pragma once

#include <cstdint>
#include <memory>

#include "pdfcodecs/platform/qkio.h"

class PDFC_PLATFORM_API QKFileStream : public QKIO {
 public:
  enum class Mode { kRead, kCreate /* write, truncating */, kReadWrite };

  QKFileStream() = default;
  ~QKFileStream() override;

  // Opens path; returns 0 or a failure code. Any open descriptor is closed first.
  QKRESULT Open(const char* path, Mode mode);
  // Adopts an open descriptor; when owns is false it is left open.
  QKRESULT Attach(int fd, bool owns);
  // Writes out buffered bytes; returns 0 or the failure code.
  QKRESULT Flush();
  // Flushes (ignoring failures; call Flush first to see them) and closes.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsSeekable() const { return seekable_; }

  std::int64_t GetPos() override { return pos_; }
  std::int64_t GetSize() override;
  std::int64_t Seek(std::int32_t mode, std::int64_t position) override;
  std::int64_t Read(void* buffer, std::uint32_t count) override;
  std::int64_t Write(const void* buffer, std::uint32_t count) override;
  std::int64_t SetSize(std::int64_t size) override;

 private:
  static constexpr std::uint32_t kBufferSize = 65536;

  PDFC_PLATFORM_LOCAL std::int64_t WriteThrough(const void* buffer, std::uint32_t count, std::int64_t at);
  PDFC_PLATFORM_LOCAL std::int64_t FileSize();

  int fd_ = -1;
  bool owns_ = false;
  bool seekable_ = false;
  std::int64_t pos_ = 0;

  std::unique_ptr<std::uint8_t[]> buffer_;  // read cache or write buffer, never both
  std::int64_t buffer_start_ = 0;           // file offset of buffer_[0]
  std::uint32_t cached_ = 0;                // bytes of file data cached for reading
  std::uint32_t pending_ = 0;               // bytes waiting to be written
};
