#include "pdfcodecs/platform/random.h"

#include <cerrno>
#include <sys/random.h>

// Fills the whole buffer from getrandom. Partial results and interrupted calls loop, and any other
// error or a zero return fails.
QKRESULT QKRandomBytes(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    ssize_t n = ::getrandom(out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return pdfcodecs::platform::rc::kIoError;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}
