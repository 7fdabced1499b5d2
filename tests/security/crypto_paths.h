// Runs a test suite once on the hardware paths (AES-NI, SHA-NI; the
// portable code where the CPU lacks them) and once on the forced portable
// code, so that every vector checks both.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "security/cpu_dispatch.h"

namespace securitytest {

enum class CryptoPath { kDefault, kPortable };

class BothCryptoPaths : public ::testing::TestWithParam<CryptoPath> {
 protected:
  void SetUp() override { pdfcodecs::security::ForcePortableCrypto(GetParam() == CryptoPath::kPortable); }
  void TearDown() override { pdfcodecs::security::ForcePortableCrypto(false); }
};

inline void PrintTo(CryptoPath path, std::ostream* out) {
  *out << (path == CryptoPath::kPortable ? "portable" : "default");
}

inline std::string CryptoPathName(const ::testing::TestParamInfo<CryptoPath>& info) {
  return info.param == CryptoPath::kPortable ? "Portable" : "Default";
}

}  // namespace securitytest

// Declares fixture suite as a BothCryptoPaths suite run on both paths.
#define PDFCODECS_ON_BOTH_CRYPTO_PATHS(suite)                                                               \
  class suite : public securitytest::BothCryptoPaths {};                                                   \
  INSTANTIATE_TEST_SUITE_P(Paths, suite,                                                                   \
                           ::testing::Values(securitytest::CryptoPath::kDefault,                           \
                                             securitytest::CryptoPath::kPortable),                         \
                           securitytest::CryptoPathName)
