// The Update pattern shared by the 64-byte-block hashes: top up the pending
// block, compress it, compress further whole blocks straight from the
// caller's memory, keep the tail.
#pragma once

#include <cstddef>
#include <cstring>

namespace security {

// used: bytes already pending in buffer (below 64). compress(block) takes 64 bytes.
template <class Compress>
void FeedBlocks(unsigned char (&buffer)[64], std::size_t used, const unsigned char* data, std::size_t len,
                Compress compress) {
  if (len == 0) return;
  std::size_t i = 0;
  if (used + len >= 64) {
    i = 64 - used;
    std::memcpy(buffer + used, data, i);
    compress(buffer);
    for (; i + 64 <= len; i += 64) compress(data + i);
    used = 0;
  }
  std::memcpy(buffer + used, data + i, len - i);
}

}  // namespace security
