#include "streams.h"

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
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pdfcodec-XXXXXX";
  int tmp = ::mkstemp(pattern.data());
  if (tmp < 0) throw SystemError("cannot create a temporary file for standard input");
  ::unlink(pattern.c_str());
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SystemError("cannot read standard input");
    if (n == 0) break;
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

}  // namespace pdfcodec
