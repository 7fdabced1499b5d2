// MD5, SHA-1 and SHA-256 against the published vectors, fed whole and in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/sha1.h"
#include "security/sha256.h"

namespace {

using securitytest::ToHex;

// One calling shape for the three classes: feed pieces, return the hex digest.
struct Md5Runner {
  AAD hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<unsigned int>(n)); }
  std::string Digest() { return ToHex(hash.Get(), 16); }
};
struct Sha1Runner {
  SHA1 hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<std::uint32_t>(n)); }
  std::string Digest() {
    std::uint8_t d[20];
    hash.Finish(d);
    return ToHex(d, 20);
  }
};
struct Sha256Runner {
  security::SHA256 hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<unsigned int>(n)); }
  std::string Digest() {
    std::uint8_t d[32];
    hash.Finish(d);
    return ToHex(d, 32);
  }
};

template <class Runner>
std::string DigestInPieces(const std::string& message, std::size_t piece) {
  Runner r;
  const auto* p = reinterpret_cast<const std::uint8_t*>(message.data());
  for (std::size_t at = 0; at < message.size(); at += piece) r.Update(p + at, std::min(piece, message.size() - at));
  if (message.empty()) r.Update(p, 0);
  return r.Digest();
}

struct Case {
  std::string message;
  const char* md5;
  const char* sha1;    // null: not listed
  const char* sha256;  // null: not listed
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// RFC 1321 appendix A.5 and FIPS 180 examples; the runs of 'a' around one
// block check where padding needs a second block (digests from Python's hashlib).
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", nullptr, nullptr},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr, nullptr},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr, nullptr},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f", nullptr,
       nullptr},
      {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a", nullptr, nullptr},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a",
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699",
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5", "03f09f5b158a7a8cdad920bddc29b81c18a551f5",
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d",
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435", "11655326c708d70319be2610e8a57d9a5b959d3b",
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return cases;
}

TEST(Hashes, PublishedVectors) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.message.substr(0, 70));
    EXPECT_EQ(DigestInPieces<Md5Runner>(c.message, c.message.size() + 1), c.md5);
    if (c.sha1) {
      EXPECT_EQ(DigestInPieces<Sha1Runner>(c.message, c.message.size() + 1), c.sha1);
    }
    if (c.sha256) {
      EXPECT_EQ(DigestInPieces<Sha256Runner>(c.message, c.message.size() + 1), c.sha256);
    }
  }
}

TEST(Hashes, PiecesOfEverySizeGiveTheDigestOfTheWhole) {
  std::string message;
  for (int k = 0; k < 1000; ++k) message += static_cast<char>(k * 7 + k / 13);
  const std::string md5 = DigestInPieces<Md5Runner>(message, message.size());
  const std::string sha1 = DigestInPieces<Sha1Runner>(message, message.size());
  const std::string sha256 = DigestInPieces<Sha256Runner>(message, message.size());
  for (std::size_t piece = 1; piece <= 130; ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(DigestInPieces<Md5Runner>(message, piece), md5);
    EXPECT_EQ(DigestInPieces<Sha1Runner>(message, piece), sha1);
    EXPECT_EQ(DigestInPieces<Sha256Runner>(message, piece), sha256);
  }
}

TEST(Md5, GetDoesNotEndTheMessage) {
  AAD md5;
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  md5.Update("a", 1);
  EXPECT_EQ(ToHex(md5.Get(), 16), "0cc175b9c0f1b6a831c399e269772661");
  md5.Update("bc", 2);
  md5.Update("", 0);
  EXPECT_EQ(ToHex(md5.Get(), 16), "900150983cd24fb0d6963f7d28e17f72");
  md5.Init();
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(AAD::GetHashSize(), 16u);
}

TEST(Md5, CopyInTheMiddleContinuesTwice) {
  AAD first;
  first.Update("message ", 8);
  AAD second;
  second = first;
  first.Update("digest", 6);
  second.Update("digest", 6);
  EXPECT_EQ(ToHex(first.Get(), 16), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(ToHex(second.Get(), 16), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Sha1, FinishWipesTheStateUntilInit) {
  SHA1 sha;
  std::uint8_t a[20], b[20];
  sha.Update("abc", 3);
  sha.Finish(a);
  sha.Update("abc", 3);
  sha.Finish(b);
  EXPECT_NE(ToHex(a, 20), ToHex(b, 20));
  sha.Init();
  sha.Update("abc", 3);
  sha.Finish(b);
  EXPECT_EQ(ToHex(a, 20), ToHex(b, 20));
  EXPECT_EQ(SHA1::GetHashSize(), 20u);
}

TEST(Sha256, InitStartsANewMessage) {
  security::SHA256 sha;
  std::uint8_t d[32];
  sha.Update("xyz", 3);
  sha.Finish(d);
  sha.Init();
  sha.Update("abc", 3);
  sha.Finish(d);
  EXPECT_EQ(ToHex(d, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
