#include "pdfcodecs/platform/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::int64_t kIoFailure = QKIOFailure(qk_runtime::kIoError);
constexpr std::int64_t kUnsupported = QKIOFailure(qk_runtime::kNotSupported);
constexpr std::int64_t kBadArgument = QKIOFailure(qk_runtime::kInvalidArgument);
}  // namespace

QKFileStream::~QKFileStream() { Close(); }

void QKFileStream::Close() {
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
  owns_ = seekable_ = false;
  pos_ = 0;
}

QKRESULT QKFileStream::Open(const char* path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::kReadWrite: flags |= O_RDWR | O_CREAT; break;
  }
  int fd = ::open(path, flags, 0666);
  if (fd < 0) return qk_runtime::kIoError;
  return Attach(fd, true);
}

QKRESULT QKFileStream::Attach(int fd, bool owns) {
  Close();
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (owns && fd >= 0) ::close(fd);
    return qk_runtime::kInvalidArgument;
  }
  fd_ = fd;
  owns_ = owns;
  seekable_ = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  off_t here = seekable_ ? ::lseek(fd, 0, SEEK_CUR) : 0;
  pos_ = here < 0 ? 0 : here;
  return 0;
}

std::int64_t QKFileStream::GetSize() {
  if (fd_ < 0) return kBadArgument;
  if (!seekable_) return pos_;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return kIoFailure;
  return st.st_size;
}

std::int64_t QKFileStream::Seek(std::int32_t mode, std::int64_t position) {
  if (fd_ < 0 || mode != 0 || position < 0) return kBadArgument;
  if (!seekable_) return position == pos_ ? position : kUnsupported;
  pos_ = position;
  return position;
}

std::int64_t QKFileStream::Read(void* buffer, std::uint32_t count) {
  if (fd_ < 0) return kBadArgument;
  if (!seekable_) return kUnsupported;
  std::int64_t size = GetSize();
  if (size < 0) return size;
  std::int64_t available = pos_ < size ? size - pos_ : 0;
  if (count > available) return QKIOFailure(qk_runtime::kEndOfData, static_cast<std::uint32_t>(available));
  auto* out = static_cast<char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, count - done, pos_ + done);
    if (n < 0 && errno == EINTR) continue;
    // The file shrank under us: report what was there as end of data.
    if (n == 0) return QKIOFailure(qk_runtime::kEndOfData, done);
    if (n < 0) return kIoFailure;
    done += static_cast<std::uint32_t>(n);
  }
  pos_ += count;
  return count;
}

std::int64_t QKFileStream::Write(const void* buffer, std::uint32_t count) {
  if (fd_ < 0) return kBadArgument;
  const auto* in = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    ssize_t n = seekable_ ? ::pwrite(fd_, in + done, count - done, pos_ + done)
                          : ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kIoFailure;
    done += static_cast<std::uint32_t>(n);
  }
  pos_ += count;
  return count;
}

std::int64_t QKFileStream::SetSize(std::int64_t size) {
  if (fd_ < 0 || size < 0) return kBadArgument;
  if (!seekable_) return kUnsupported;
  return ::ftruncate(fd_, size) == 0 ? size : kIoFailure;
}
