/*
 * Opens the tool's input and output paths as QKFileStream objects, with "-" meaning standard input
 * or output, and moves bytes between a QKIO stream and memory. When the input cannot seek,
 * OpenInput copies the rest of it into an unlinked temporary file and reattaches the stream to
 * that copy.
 */
#include "streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace pdfcodec {
namespace {

std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Copies the rest of fd into an unlinked temporary file and returns it.
int SpoolToTemporaryFile(int fd) {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pdfcodec-XXXXXX";
  // mkstemp fills in the XXXXXX in place; unlinking right after leaves the file reachable only
  // through tmp, so it disappears when closed.
  int tmp = ::mkstemp(pattern.data());
  if (tmp < 0) throw SystemError("cannot create a temporary file for standard input");
  ::unlink(pattern.c_str());
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried and does not count as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemError("cannot read standard input");
    if (n == 0) break;
    // write may take fewer bytes than asked, so the loop continues until the whole buffer is
    // written.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(tmp, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw SystemError("cannot write the temporary copy of standard input");
      done += w;
    }
  }
  ::lseek(tmp, 0, SEEK_SET);
  return tmp;
}

}  // namespace

void OpenInput(const std::string& path, QKFileStream& stream) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw SystemError("cannot open " + path);
  }
  // Standard input is attached without ownership, so the stream does not close it.
  if (stream.Attach(fd, path != "-") != 0) throw std::runtime_error("cannot read " + path);
  if (!stream.IsSeekable()) {
    int copy = SpoolToTemporaryFile(fd);
    stream.Attach(copy, true);  // closes the original when we owned it
  }
}

void OpenOutput(const std::string& path, QKFileStream& stream) {
  if (path == "-") {
    if (stream.Attach(STDOUT_FILENO, false) != 0) throw std::runtime_error("standard output is closed");
    return;
  }
  if (stream.Open(path.c_str(), QKFileStream::Mode::kCreate) != 0) throw SystemError("cannot create " + path);
}

std::vector<std::uint8_t> ReadBytes(QKIO* in, std::uint64_t count) {
  const std::int64_t position = in->GetPos(), size = in->GetSize();
  // A negative position, or a size below the position, is rejected with the same message.
  if (position < 0 || size < position || count > static_cast<std::uint64_t>(size - position))
    throw std::runtime_error("the input is shorter than its header says");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  for (std::uint64_t done = 0; done < count;) {
    // Pieces of at most 2^30 bytes keep each count within QKIO's 32-bit length.
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, 1u << 30));
    if (in->Read(bytes.data() + done, n) < 0) throw std::runtime_error("cannot read the input");
    done += n;
  }
  return bytes;
}

QKRESULT WriteBytes(QKIO* out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t done = 0; done < size;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(size - done, 1u << 30));
    const std::int64_t r = out->Write(bytes + done, n);
    if (r < 0) return QKIOResultCode(r);
    done += n;
  }
  return 0;
}

}  // namespace pdfcodec
