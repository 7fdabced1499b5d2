/*
 * Buffers a POSIX file descriptor behind the QKIO read/write/seek interface, using one buffer both
 * as a read cache and as a write-behind area. buffer_start_ is the file offset of the buffer's
 * first byte; cached_ counts valid cached bytes and pending_ counts unwritten ones, and the two
 * are kept from being in use at once. Each read flushes pending bytes first, and each write drops
 * the cache. Seekable descriptors (regular files, block devices) use positioned I/O at pos_; other
 * descriptors only append, and they refuse reads and any seek away from the current position.
 */
#include "pdfcodecs/platform/file_stream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::int64_t kIoFailure = QKIOFailure(pdfcodecs::platform::rc::kIoError);
constexpr std::int64_t kUnsupported = QKIOFailure(pdfcodecs::platform::rc::kNotSupported);
constexpr std::int64_t kBadArgument = QKIOFailure(pdfcodecs::platform::rc::kInvalidArgument);
}  // namespace

QKFileStream::~QKFileStream() { Close(); }

void QKFileStream::Close() {
  Flush();
  // A descriptor that was attached without ownership is left open for its owner.
  if (fd_ >= 0 && owns_) ::close(fd_);
  fd_ = -1;
  owns_ = seekable_ = false;
  pos_ = 0;
  cached_ = pending_ = 0;
}

QKRESULT QKFileStream::Open(const char* path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead: flags |= O_RDONLY; break;
    case Mode::kCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::kReadWrite: flags |= O_RDWR | O_CREAT; break;
  }
  // The mode 0666 applies only when the file is created, and the process umask still narrows it.
  int fd = ::open(path, flags, 0666);
  if (fd < 0) return pdfcodecs::platform::rc::kIoError;
  return Attach(fd, true);
}

QKRESULT QKFileStream::Attach(int fd, bool owns) {
  Close();
  struct stat st {};
  // On failure, an owned descriptor is closed here so that it never leaks.
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (owns && fd >= 0) ::close(fd);
    return pdfcodecs::platform::rc::kInvalidArgument;
  }
  // The buffer is allocated once and reused by later Open or Attach calls.
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBufferSize]);
  if (!buffer_) {
    if (owns) ::close(fd);
    return pdfcodecs::platform::rc::kOutOfMemory;
  }
  fd_ = fd;
  owns_ = owns;
  seekable_ = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
  // The stream starts at the descriptor's current offset; any lseek failure counts as offset zero.
  off_t here = seekable_ ? ::lseek(fd, 0, SEEK_CUR) : 0;
  pos_ = here < 0 ? 0 : here;
  return 0;
}

QKRESULT QKFileStream::Flush() {
  if (pending_ == 0) return 0;
  std::uint32_t n = pending_;
  // pending_ is cleared before writing, so a failed flush is not retried by later calls.
  pending_ = 0;
  std::int64_t r = WriteThrough(buffer_.get(), n, buffer_start_);
  return r < 0 ? QKIOResultCode(r) : 0;
}

std::int64_t QKFileStream::WriteThrough(const void* buffer, std::uint32_t count, std::int64_t at) {
  const auto* in = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    // Seekable files write at an explicit offset and ignore the descriptor's own position. An
    // interrupted call is retried, and a zero-byte write counts as a failure.
    ssize_t n = seekable_ ? ::pwrite(fd_, in + done, count - done, at + done) : ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kIoFailure;
    done += static_cast<std::uint32_t>(n);
  }
  return count;
}

std::int64_t QKFileStream::FileSize() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return kIoFailure;
  return st.st_size;
}

std::int64_t QKFileStream::GetSize() {
  if (fd_ < 0) return kBadArgument;
  // On a non-seekable stream the only size known is how much has been written.
  if (!seekable_) return pos_;
  std::int64_t size = FileSize();
  if (size < 0) return size;
  // Bytes still in the write buffer count as written.
  std::int64_t buffered_end = buffer_start_ + pending_;
  return pending_ && buffered_end > size ? buffered_end : size;
}

std::int64_t QKFileStream::Seek(std::int32_t mode, std::int64_t position) {
  if (fd_ < 0 || mode != 0 || position < 0) return kBadArgument;
  // A pipe can only "seek" to where it already is.
  if (!seekable_) return position == pos_ ? position : kUnsupported;
  pos_ = position;
  return position;
}

std::int64_t QKFileStream::Read(void* buffer, std::uint32_t count) {
  if (fd_ < 0) return kBadArgument;
  if (!seekable_) return kUnsupported;
  if (QKRESULT failed = Flush()) return QKIOFailure(failed);
  auto* out = static_cast<std::uint8_t*>(buffer);

  // Served whole from the cache: the common case for small reads.
  if (pos_ >= buffer_start_ && pos_ + count <= buffer_start_ + cached_) {
    if (count) std::memcpy(out, buffer_.get() + (pos_ - buffer_start_), count);
    pos_ += count;
    return count;
  }
  std::int64_t size = FileSize();
  if (size < 0) return size;
  std::int64_t available = pos_ < size ? size - pos_ : 0;
  // Reads are all-or-nothing: a shortfall reports end of data and carries the number of bytes that
  // were available.
  if (count > available) return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, static_cast<std::uint32_t>(available));

  // Large reads go straight to the caller; small ones refill the cache first.
  std::uint8_t* target = out;
  std::uint32_t wanted = count;
  if (count < kBufferSize) {
    target = buffer_.get();
    // Small reads fill the cache with as much as fits, starting at pos_, so later small reads
    // nearby become hits.
    wanted = static_cast<std::uint32_t>(available < kBufferSize ? available : kBufferSize);
    cached_ = 0;
  }
  std::uint32_t done = 0;
  while (done < wanted) {
    ssize_t n = ::pread(fd_, target + done, wanted - done, pos_ + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kIoFailure;
    if (n == 0) break;  // the file shrank under us
    done += static_cast<std::uint32_t>(n);
  }
  // Fewer bytes than requested (the file shrank) fail with the count actually read, and the cache
  // is left empty.
  if (done < count) return QKIOFailure(pdfcodecs::platform::rc::kEndOfData, done);
  if (target != out) {
    buffer_start_ = pos_;
    cached_ = done;
    std::memcpy(out, target, count);
  }
  pos_ += count;
  return count;
}

std::int64_t QKFileStream::Write(const void* buffer, std::uint32_t count) {
  if (fd_ < 0) return kBadArgument;
  if (count == 0) return 0;
  cached_ = 0;  // the cache may no longer match the file
  // A write continues the pending run only if it starts exactly where that run ends; otherwise the
  // old run is flushed first.
  const bool continues = pending_ > 0 && pos_ == buffer_start_ + pending_;
  if (!continues)
    if (QKRESULT failed = Flush()) return QKIOFailure(failed);
  if (pending_ + static_cast<std::uint64_t>(count) > kBufferSize) {
    if (QKRESULT failed = Flush()) return QKIOFailure(failed);
    // A write of at least a full buffer bypasses buffering entirely once earlier bytes are
    // flushed.
    if (count >= kBufferSize) {
      std::int64_t r = WriteThrough(buffer, count, pos_);
      if (r < 0) return r;
      pos_ += count;
      return count;
    }
  }
  // A fresh run records the file offset its first byte belongs to.
  if (pending_ == 0) buffer_start_ = pos_;
  std::memcpy(buffer_.get() + pending_, buffer, count);
  pending_ += count;
  pos_ += count;
  return count;
}

std::int64_t QKFileStream::SetSize(std::int64_t size) {
  if (fd_ < 0 || size < 0) return kBadArgument;
  if (!seekable_) return kUnsupported;
  if (QKRESULT failed = Flush()) return QKIOFailure(failed);
  cached_ = 0;
  // Truncation happens only after pending bytes are out, so they cannot extend the file again
  // afterwards.
  return ::ftruncate(fd_, size) == 0 ? size : kIoFailure;
}
