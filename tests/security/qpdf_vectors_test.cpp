// Documents encrypted by qpdf: both passwords give qpdf's file key, a wrong
// one gives nothing, and generation with the same inputs reproduces O and U.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crypto_paths.h"
#include "hex.h"
#include "pdfcodecs/security/pdf_security_r2_r4.h"
#include "pdfcodecs/security/pdf_security_r5.h"
#include "test_data.h"

namespace {

using securitytest::FromHex;
using securitytest::ToHex;
using Bytes = std::vector<std::uint8_t>;

// One vector-file line, held as its name=value words. The accessors parse on demand, so a missing
// field or non-numeric text throws and fails the test.
struct Vector {
  std::map<std::string, std::string> f;
  std::uint32_t R() const { return static_cast<std::uint32_t>(std::stoul(f.at("R"))); }
  // P is parsed signed and then cast, so a negative permission value such as -4 keeps its bit
  // pattern, 0xFFFFFFFC.
  std::uint32_t P() const { return static_cast<std::uint32_t>(std::stol(f.at("P"))); }
  // Length is in bits: 128 gives a 16-byte key and 40 gives 5.
  unsigned int KeyLen() const { return static_cast<unsigned int>(std::stoul(f.at("Length")) / 8); }
  int Em() const { return std::stoi(f.at("EncryptMetadata")); }
  Bytes Hex(const char* key) const { return FromHex(f.at(key)); }
};

// Produces one Vector per non-empty line. A missing file yields an empty list, which the size
// check in the first test catches.
std::vector<Vector> LoadVectors() {
  std::ifstream in(testsupport::SharedTestData() / "security" / "qpdf-vectors.txt");
  std::vector<Vector> vectors;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    Vector v;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      const auto eq = word.find('=');
      // A word with no '=' makes eq npos, and npos + 1 wraps to 0, so both the key and the value
      // become the whole word.
      v.f[word.substr(0, eq)] = word.substr(eq + 1);
    }
    vectors.push_back(v);
  }
  return vectors;
}

// result is the check's return code and key is the file key in hex. recovered holds the user
// password found through the owner check, and is always empty for revision 5.
struct Outcome {
  std::uint32_t result;
  std::string key, recovered;
};

// Revision 2–4 check. The key buffer is sized from Length, and room passes recovered's 32-byte
// capacity in and comes back as the length used.
Outcome CheckR2R4(const Vector& v, const std::string& password) {
  const Bytes O = v.Hex("O"), U = v.Hex("U"), id = v.Hex("ID");
  Bytes key(v.KeyLen());
  char recovered[32];
  unsigned int room = sizeof recovered;
  const std::uint32_t r = PDF_CheckPassword(password.data(), static_cast<unsigned int>(password.size()), O.data(),
                                            static_cast<unsigned int>(O.size()), U.data(),
                                            static_cast<unsigned int>(U.size()), v.P(), id.data(),
                                            static_cast<unsigned int>(id.size()), v.R(), key.data(), v.KeyLen(), 0,
                                            v.Em(), recovered, &room);
  // recovered is only read when the result is 2, so a buffer the call never wrote is not turned
  // into a string.
  return {r, ToHex(key), std::string(recovered, r == 2 ? room : 0)};
}

// Revision 5 and later: the record carries the password, the five hash strings, P and
// EncryptMetadata, and the call fills fileKey, of which 32 bytes are compared.
Outcome CheckR5(const Vector& v, const std::string& password) {
  const Bytes O = v.Hex("O"), U = v.Hex("U"), OE = v.Hex("OE"), UE = v.Hex("UE"), Perms = v.Hex("Perms");
  PDF_CheckPasswordV5 record{password.data(), static_cast<std::uint32_t>(password.size()), O.data(), U.data(),
                             OE.data(), UE.data(), Perms.data(), v.P(), v.Em(), 0, {}};
  const std::uint32_t r = PDF_CheckPassword_V5(record);
  return {r, ToHex(record.fileKey, 32), ""};
}

PDFCODECS_ON_BOTH_CRYPTO_PATHS(QpdfVectors);

TEST_P(QpdfVectors, BothPasswordsGiveQpdfsKey) {
  REQUIRE_SHARED_TESTDATA();
  const auto vectors = LoadVectors();
  // Requiring at least seven vectors keeps an empty or truncated vector file from passing with no
  // checks run.
  ASSERT_GE(vectors.size(), 7u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.f.at("name"));
    const std::string user = v.f.at("user"), owner = v.f.at("owner"), key = v.f.at("key");
    // When the two passwords are equal, one string matches both checks, which changes the codes
    // expected below.
    const bool same = user == owner;
    if (v.R() >= 5) {
      const Outcome by_user = CheckR5(v, user), by_owner = CheckR5(v, owner);
      // Revision 5 codes as expected here: 1 for a user match, 2 for an owner match, and 3 when
      // the password matches both.
      EXPECT_EQ(by_user.result, same ? 3u : 1u);
      EXPECT_EQ(by_owner.result, same ? 3u : 2u);
      EXPECT_EQ(by_user.key, key);
      EXPECT_EQ(by_owner.key, key);
      EXPECT_EQ(CheckR5(v, owner + "x").result, 0u);
    } else {
      const Outcome by_user = CheckR2R4(v, user), by_owner = CheckR2R4(v, owner);
      // For revisions 2–4, the owner password is expected to give 2 even when it equals the user
      // password. The user password gives 1, or 2 when the two are equal.
      EXPECT_EQ(by_user.result, same ? 2u : 1u);
      EXPECT_EQ(by_owner.result, 2u);
      EXPECT_EQ(by_user.key, key);
      EXPECT_EQ(by_owner.key, key);
      // The owner check must also hand back the user password exactly.
      EXPECT_EQ(by_owner.recovered, user);
      // One extra byte after the owner password must match neither password, giving 0.
      EXPECT_EQ(CheckR2R4(v, owner + "x").result, 0u);
    }
  }
}

TEST_P(QpdfVectors, GenerationReproducesOAndU) {
  REQUIRE_SHARED_TESTDATA();
  for (const auto& v : LoadVectors()) {
    if (v.R() >= 5) continue;  // revision 5 salts are random
    SCOPED_TRACE(v.f.at("name"));
    const std::string user = v.f.at("user"), owner = v.f.at("owner");
    const Bytes id = v.Hex("ID");
    std::uint8_t O[32], U[32], key[16];
    PDF_GenerateEncryptParams(owner.data(), static_cast<unsigned int>(owner.size()), user.data(),
                              static_cast<unsigned int>(user.size()), O, U, v.P(), id.data(),
                              static_cast<unsigned int>(id.size()), v.R(), key, v.KeyLen(), v.Em());
    EXPECT_EQ(ToHex(O, 32), v.f.at("O"));
    // For revision 2 all 32 bytes of U are compared; for revisions 3 and 4 only the first 16 are,
    // which is 32 hex characters of the expected string.
    const std::size_t compared = v.R() == 2 ? 32 : 16;
    EXPECT_EQ(ToHex(U, compared), v.f.at("U").substr(0, 2 * compared));
    EXPECT_EQ(ToHex(key, v.KeyLen()), v.f.at("key"));
  }
}

}  // namespace
