// Inputs shared by the filter tests: random bytes, and repetitive text with
// the long runs and repeated phrases that real streams have.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> RandomData(std::size_t n, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

inline std::vector<std::uint8_t> RepetitiveData(std::size_t n, unsigned seed = 2) {
  static const char* const kWords[] = {"stream ", "endobj\n", "0 0 612 792 re ", "BT /F1 12 Tf ",
                                       "(Hello) Tj ", "ET\n", "q 1 0 0 1 ", "Q "};
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    if (rng() % 8 == 0) {
      v.insert(v.end(), rng() % 300, static_cast<std::uint8_t>(rng()));  // a run
    } else {
      std::string w = kWords[rng() % 8];
      v.insert(v.end(), w.begin(), w.end());
    }
  }
  v.resize(n);
  return v;
}

}  // namespace testsupport
