// Fuzz-target helper: whether any JPEG frame header in the bytes declares a
// large image. Decoding such images is linear but slow, which only makes a
// fuzzer time out, so targets skip them.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool DeclaresLargeImage(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 8 < size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
    const std::uint64_t height = std::uint64_t{data[i + 5]} << 8 | data[i + 6];
    const std::uint64_t width = std::uint64_t{data[i + 7]} << 8 | data[i + 8];
    if (width * height > 4'000'000) return true;
  }
  return false;
}
