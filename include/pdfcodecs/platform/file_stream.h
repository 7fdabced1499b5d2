// QKFileStream: a QKIO over a POSIX file descriptor.
//
// Regular files support every operation. Other descriptors (pipes,
// terminals) are sequential: writing works, seeking only to the current
// position, and reading is refused because a short read could not be undone
// the way QKIO's end-of-data rule requires.
#pragma once

#include <cstdint>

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
  int fd_ = -1;
  bool owns_ = false;
  bool seekable_ = false;
  std::int64_t pos_ = 0;
};
