// MD5, SHA-1, SHA-256, SHA-384 and SHA-512 against the published vectors, fed whole and in pieces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypto_paths.h"
#include "hex.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/sha1.h"
#include "security/sha256.h"
#include "security/sha512.h"

namespace {

using securitytest::ToHex;

// One calling shape for the three classes: feed pieces, return the hex digest.
struct Md5Runner {
  // Get returns a pointer to the 16 digest bytes and, as a test below shows, does not end the
  // message.
  AAD hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<unsigned int>(n)); }
  std::string Digest() { return ToHex(hash.Get(), 16); }
};
struct Sha1Runner {
  SHA1 hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<std::uint32_t>(n)); }
  std::string Digest() {
    std::uint8_t d[20];
    // Finish writes the 20 digest bytes into the caller's array.
    hash.Finish(d);
    return ToHex(d, 20);
  }
};
struct Sha256Runner {
  pdfcodecs::security::SHA256 hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<unsigned int>(n)); }
  std::string Digest() {
    std::uint8_t d[32];
    hash.Finish(d);
    return ToHex(d, 32);
  }
};

// SHA-384 and SHA-512 share this shape; each class supplies its digest length as kDigestSize.
template <class Hash>
struct Sha2Runner {
  Hash hash;
  void Update(const std::uint8_t* p, std::size_t n) { hash.Update(p, static_cast<unsigned int>(n)); }
  std::string Digest() {
    std::uint8_t d[Hash::kDigestSize];
    hash.Finish(d);
    return ToHex(d, Hash::kDigestSize);
  }
};
using Sha384Runner = Sha2Runner<pdfcodecs::security::SHA384>;
using Sha512Runner = Sha2Runner<pdfcodecs::security::SHA512>;

// Feeds the message in pieces of the given size, the last one shorter when the size does not
// divide the length; a piece larger than the message means a single Update. An empty message still
// gets one zero-length Update, so that path is exercised too.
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

// Concatenates n copies; 8 copies of ten digits make the 80-byte example.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

// RFC 1321 appendix A.5 and FIPS 180 examples; the runs of 'a' around one
// block check where padding needs a second block (digests from Python's hashlib).
const std::vector<Case>& Cases() {
  // These hashes use 64-byte blocks, and padding adds at least 9 bytes, one marker byte and an
  // 8-byte length. So 55 bytes plus 9 fill one block exactly, 56 need a second, and 63, 64 and 65
  // probe the edges of a full block.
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

// Each of these suites runs its TEST_P cases on both paths.
PDFCODECS_ON_BOTH_CRYPTO_PATHS(Hashes);
PDFCODECS_ON_BOTH_CRYPTO_PATHS(Sha1);
PDFCODECS_ON_BOTH_CRYPTO_PATHS(Sha256);

TEST_P(Hashes, PublishedVectors) {
  for (const auto& c : Cases()) {
    // The trace is cut to 70 characters so the million-byte message does not flood the output.
    SCOPED_TRACE(c.message.substr(0, 70));
    // A piece size one more than the message length feeds the whole message in a single call.
    EXPECT_EQ(DigestInPieces<Md5Runner>(c.message, c.message.size() + 1), c.md5);
    // Rows with a null digest skip that hash.
    if (c.sha1) {
      EXPECT_EQ(DigestInPieces<Sha1Runner>(c.message, c.message.size() + 1), c.sha1);
    }
    if (c.sha256) {
      EXPECT_EQ(DigestInPieces<Sha256Runner>(c.message, c.message.size() + 1), c.sha256);
    }
  }
}

struct WideCase {
  std::string message;
  const char* sha384;
  const char* sha512;
};

// FIPS 180 examples (one and two blocks), and runs of 'a' around the 112
// bytes where padding needs a second 128-byte block (digests from Python's
// hashlib).
const std::vector<WideCase>& WideCases() {
  // These hashes use 128-byte blocks with a 16-byte length field: 111 bytes plus the marker and
  // length fill one block, while 112 need a second.
  static const std::vector<WideCase> cases = {
      {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a8"
       "1a538327af927da3e"},
      {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80"
       "e2a9ac94fa54ca49f"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70"
       "354ec631238ca3445"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrs"
       "tu",
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd265"
       "45e96e55b874be909"},
      {std::string(111, 'a'),
       "3c37955051cb5c3026f94d551d5b5e2ac38d572ae4e07172085fed81f8466b8f90dc23a8ffcdea0b8d8e58e8fdacc80a",
       "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811b953828274461673c68d04e297b0eb"
       "7b2b4d60fc6b566a2"},
      {std::string(112, 'a'),
       "187d4e07cb306103c69967bf544d0dfbe9042577599c73c330abc0cb64c61236d5ed565ee19119d8c31779a38f791fcd",
       "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b88fd2d970929b719ecbb152f58f130"
       "a407c8830604b70ca"},
      {std::string(127, 'a'),
       "9bd06b1763c2cf7aef40e795dc65bc96d59c41b537f3ad72ebdefd485476b5717c1aeb37c327fe9c1831b12b9efd08ae",
       "828613968b501dc00a97e08c73b118aa8876c26b8aac93df128502ab360f91bab50a51e088769a5c1eff4782ace147dce3642554199876"
       "374291f5d921629502"},
      {std::string(128, 'a'),
       "edb12730a366098b3b2beac75a3bef1b0969b15c48e2163c23d96994f8d1bef760c7e27f3c464d3829f56c0d53808b0b",
       "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a243667807ed300314b95cacdd579f3e33abdfbe351909519"
       "a846d465c59582f321"},
      {std::string(129, 'a'),
       "39b6f5a7b0e781dbc419f72e49b30eaac10f2c98c4403bc610da31067fd1b48f324138c8615d2b496d08d73d5e865326",
       "4f681e0bd53cda4b5a2041cc8a06f2eabde44fb16c951fbd5b87702f07aeab611565b19c47fde30587177ebb852e3971bbd8d3fd30da18"
       "d71037dfbd98420429"},
      {std::string(1000000, 'a'),
       "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa"
       "2e4eadb217ad8cc09b"},
  };
  return cases;
}

TEST_P(Hashes, PublishedVectorsSha384AndSha512) {
  for (const auto& c : WideCases()) {
    SCOPED_TRACE(c.message.substr(0, 70));
    // The same single-call feeding as above, here for the 128-byte-block hashes.
    EXPECT_EQ(DigestInPieces<Sha384Runner>(c.message, c.message.size() + 1), c.sha384);
    EXPECT_EQ(DigestInPieces<Sha512Runner>(c.message, c.message.size() + 1), c.sha512);
  }
}

TEST_P(Hashes, PiecesOfEverySizeGiveTheDigestOfTheWhole) {
  std::string message;
  // A 1000-byte message whose byte values vary, so that a misplaced or repeated piece would change
  // the digest.
  for (int k = 0; k < 1000; ++k) message += static_cast<char>(k * 7 + k / 13);
  // Reference digests come from one call over the whole message.
  const std::string md5 = DigestInPieces<Md5Runner>(message, message.size());
  const std::string sha1 = DigestInPieces<Sha1Runner>(message, message.size());
  const std::string sha256 = DigestInPieces<Sha256Runner>(message, message.size());
  const std::string sha384 = DigestInPieces<Sha384Runner>(message, message.size());
  const std::string sha512 = DigestInPieces<Sha512Runner>(message, message.size());
  // Pieces of 1 to 260 bytes fall at every offset against both the 64-byte and 128-byte block
  // sizes, and the largest exceed two blocks of either.
  for (std::size_t piece = 1; piece <= 260; ++piece) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(DigestInPieces<Md5Runner>(message, piece), md5);
    EXPECT_EQ(DigestInPieces<Sha1Runner>(message, piece), sha1);
    EXPECT_EQ(DigestInPieces<Sha256Runner>(message, piece), sha256);
    EXPECT_EQ(DigestInPieces<Sha384Runner>(message, piece), sha384);
    EXPECT_EQ(DigestInPieces<Sha512Runner>(message, piece), sha512);
  }
}

// The SHA extensions against the portable compression on random messages
// fed in random pieces.
TEST(HashPaths, HardwareMatchesPortableOnRandomInput) {
  if (!pdfcodecs::security::CpuHasShaNi()) GTEST_SKIP() << "this CPU has no SHA extensions; only the portable path runs here";
  std::mt19937 random(1212);
  // Lengths run from 0 to 2999 bytes, in pieces of 1 to 200; the portable digests are taken first,
  // then the same message and pieces are hashed with the switch off.
  for (int trial = 0; trial < 200; ++trial) {
    std::string message(random() % 3000, '\0');
    for (auto& c : message) c = static_cast<char>(random());
    const std::size_t piece = 1 + random() % 200;
    SCOPED_TRACE(testing::Message() << "length " << message.size() << " piece " << piece);
    pdfcodecs::security::ForcePortableCrypto(true);
    // Each DigestInPieces builds a fresh object, so the switch is already set when that object is
    // built and fed.
    const std::string sha1 = DigestInPieces<Sha1Runner>(message, piece);
    const std::string sha256 = DigestInPieces<Sha256Runner>(message, piece);
    pdfcodecs::security::ForcePortableCrypto(false);
    EXPECT_EQ(DigestInPieces<Sha1Runner>(message, piece), sha1);
    EXPECT_EQ(DigestInPieces<Sha256Runner>(message, piece), sha256);
  }
}

TEST(Md5, GetDoesNotEndTheMessage) {
  AAD md5;
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  // Asking twice gives the same digest, so Get leaves the running state unchanged.
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  md5.Update("a", 1);
  EXPECT_EQ(ToHex(md5.Get(), 16), "0cc175b9c0f1b6a831c399e269772661");
  // Updating after Get continues the same message: a, then bc, gives the digest of abc.
  md5.Update("bc", 2);
  // A zero-length update changes nothing.
  md5.Update("", 0);
  EXPECT_EQ(ToHex(md5.Get(), 16), "900150983cd24fb0d6963f7d28e17f72");
  // Init returns to the empty-message state.
  md5.Init();
  EXPECT_EQ(ToHex(md5.Get(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(AAD::GetHashSize(), 16u);
}

TEST(Md5, CopyInTheMiddleContinuesTwice) {
  AAD first;
  first.Update("message ", 8);
  AAD second;
  // Assignment copies the partial state, so both objects finish the message identically.
  second = first;
  first.Update("digest", 6);
  second.Update("digest", 6);
  EXPECT_EQ(ToHex(first.Get(), 16), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(ToHex(second.Get(), 16), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST_P(Sha1, FinishWipesTheStateUntilInit) {
  SHA1 sha;
  std::uint8_t a[20], b[20];
  sha.Update("abc", 3);
  sha.Finish(a);
  // Without Init, a further Update and Finish do not start a new message, so this digest differs
  // from the first.
  sha.Update("abc", 3);
  sha.Finish(b);
  EXPECT_NE(ToHex(a, 20), ToHex(b, 20));
  // Init makes the next message hash as if from a fresh object.
  sha.Init();
  sha.Update("abc", 3);
  sha.Finish(b);
  EXPECT_EQ(ToHex(a, 20), ToHex(b, 20));
  // GetHashSize is static and gives the 20-byte SHA-1 digest length.
  EXPECT_EQ(SHA1::GetHashSize(), 20u);
}

TEST_P(Sha256, InitStartsANewMessage) {
  pdfcodecs::security::SHA256 sha;
  std::uint8_t d[32];
  sha.Update("xyz", 3);
  sha.Finish(d);
  // Init after Finish discards xyz, so the digest is that of abc alone.
  sha.Init();
  sha.Update("abc", 3);
  sha.Finish(d);
  EXPECT_EQ(ToHex(d, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Declared with TEST rather than TEST_P, so this runs once, with no path forced.
TEST(Sha512, InitStartsANewMessage) {
  pdfcodecs::security::SHA512 sha;
  std::uint8_t d[64];
  sha.Update("xyz", 3);
  sha.Finish(d);
  // As with SHA-256, Init discards the earlier message.
  sha.Init();
  sha.Update("abc", 3);
  sha.Finish(d);
  EXPECT_EQ(ToHex(d, 64),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d442364"
            "3ce80e2a9ac94fa54ca49f");
}

}  // namespace
