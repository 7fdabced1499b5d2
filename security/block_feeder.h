// The Update pattern shared by the block hashes: top up the pending block,
// compress it, compress the further whole blocks straight from the caller's
// memory in one call, keep the tail.
#pragma once

#include <cstddef>
#include <cstring>

namespace pdfcodecs::security {

// used: bytes already pending in buffer (below N). compress(blocks, count)
// takes count whole blocks of N bytes.
template <std::size_t N, class Compress>
void FeedBlocks(unsigned char (&buffer)[N], std::size_t used, const unsigned char* data, std::size_t len,
                Compress compress) {
  if (len == 0) return;
  std::size_t i = 0;
  if (used + len >= N) {
    i = N - used;
    std::memcpy(buffer + used, data, i);
    compress(buffer, std::size_t{1});
    const std::size_t whole = (len - i) / N;
    if (whole) compress(data + i, whole);
    i += whole * N;
    used = 0;
  }
  std::memcpy(buffer + used, data + i, len - i);
}

}  // namespace pdfcodecs::security
