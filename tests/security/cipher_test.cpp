// RC4 and AES against the published vectors and their chaining rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crypto_paths.h"
#include "hex.h"
#include "pdfcodecs/platform/memory.h"
#include "pdfcodecs/security/aes.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/sha1.h"
#include "pdfcodecs/security/rc4.h"
#include "allocation_hooks.h"

namespace {

using securitytest::FromHex;
using securitytest::ToHex;
using Bytes = std::vector<std::uint8_t>;

// RFC 6229, section 2: key stream at chosen offsets.
TEST(Rc4, Rfc6229KeyStreams) {
  struct Case {
    const char* key;
    std::size_t offset;
    const char* stream;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
      {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
      {"0102030405060708090a0b0c0d0e0f10", 1536, "ffa0b514647ec04f6306b892ae661181"},
      {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " @" + std::to_string(c.offset));
    const Bytes key = FromHex(c.key);
    AAC rc4;
    rc4.Init(key.data(), static_cast<unsigned int>(key.size()));
    // Processing zeros yields the raw key stream. The test runs offset + 16 bytes and compares the
    // last 16, so an offset of 4096 checks the stream after 4096 bytes have been used.
    Bytes stream(c.offset + 16, 0);
    rc4.Process(stream.data(), stream.data(), static_cast<unsigned int>(stream.size()));
    EXPECT_EQ(ToHex(stream.data() + c.offset, 16), c.stream);
  }
}

TEST(Rc4, SplitCallsContinueTheStreamAndTwiceRestores) {
  const Bytes key = FromHex("0102030405060708090a0b0c0d0e0f10");
  Bytes plain(300);
  for (std::size_t k = 0; k < plain.size(); ++k) plain[k] = static_cast<std::uint8_t>(k);
  AAC whole;
  whole.Init(key.data(), 16);
  Bytes once(plain.size());
  whole.Process(plain.data(), once.data(), static_cast<unsigned int>(plain.size()));
  // Piece sizes 1, 7, 64 and 299 split the 300 bytes differently, with 299 leaving a final piece
  // of 1. Each split must give the one-call result, so the object carries its stream position
  // between calls.
  for (unsigned int piece : {1u, 7u, 64u, 299u}) {
    AAC split;
    split.Init(key.data(), 16);
    Bytes out(plain.size());
    for (unsigned int at = 0; at < plain.size(); at += piece)
      split.Process(plain.data() + at, out.data() + at, std::min<unsigned int>(piece, 300 - at));
    EXPECT_EQ(out, once) << piece;
  }
  AAC again;
  again.Init(key.data(), 16);
  // XORing in the same key stream again restores the plaintext.
  again.Process(once.data(), once.data(), static_cast<unsigned int>(once.size()));
  EXPECT_EQ(once, plain);
}

TEST(Rc4, OnlyTheFirst256KeyBytesMatter) {
  Bytes long_key(300, 0x5a), other(300, 0x5a);
  // The keys differ only at byte 299, past the first 256, so their streams must be equal.
  other[299] = 0;
  AAC a, b;
  a.Init(long_key.data(), 300);
  b.Init(other.data(), 300);
  Bytes sa(32), sb(32);
  a.Process(sa.data(), sa.data(), 32);
  b.Process(sb.data(), sb.data(), 32);
  EXPECT_EQ(sa, sb);
  AAC empty;  // zero length: identity permutation, no crash
  empty.Init(nullptr, 0);
  empty.Process(sa.data(), sa.data(), 32);
}

// Declares the Aes fixture and runs each of its TEST_P cases twice, once on the default path and
// once with the portable path forced.
PDFCODECS_ON_BOTH_CRYPTO_PATHS(Aes);

// FIPS-197 appendix C.
TEST_P(Aes, Fips197ExampleVectors) {
  struct Case {
    unsigned int bits;
    const char* cipher;
  };
  const Case cases[] = {{128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                        {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                        {256, "8ea2b7ca516745bfeafc49904b496089"}};
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Bytes key(c.bits / 8);
    // The key is the byte sequence 0, 1, 2 and so on, 16, 24 or 32 bytes long.
    for (std::size_t k = 0; k < key.size(); ++k) key[k] = static_cast<std::uint8_t>(k);
    AAE aes;
    ASSERT_EQ(aes.SetKey(key.data(), c.bits), 0);
    Bytes block = plain;
    // The last argument counts 16-byte blocks, not bytes.
    aes.Encrypt(block.data(), block.data(), 1);
    EXPECT_EQ(ToHex(block), c.cipher);
    aes.Decrypt(block.data(), block.data(), 1);
    EXPECT_EQ(block, plain);
  }
}

TEST_P(Aes, OtherKeyLengthsAreRefusedAndKeepTheKey) {
  const Bytes key(64, 0);
  AAE aes;
  ASSERT_EQ(aes.SetKey(key.data(), 128), 0);
  Bytes before(16, 1), after(16, 1);
  aes.Encrypt(before.data(), before.data(), 1);
  // Each refused length returns -1, and the encryption after the loop shows the 128-bit key set
  // first is still in force.
  for (unsigned int bits : {0u, 64u, 127u, 129u, 512u}) EXPECT_EQ(aes.SetKey(FromHex("ff").data(), bits), -1) << bits;
  aes.Encrypt(after.data(), after.data(), 1);
  EXPECT_EQ(after, before);
}

// NIST SP 800-38A, F.2.1, F.2.3 and F.2.5 (CBC-AES128/192/256).
struct CbcCase {
  const char* key;
  const char* cipher;
};
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char kCbcVector[] = "000102030405060708090a0b0c0d0e0f";
const CbcCase kCbcCases[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST_P(Aes, Sp80038aCbcInOneCallInBlocksAndInPlace) {
  const Bytes plain = FromHex(kCbcPlain), iv = FromHex(kCbcVector);
  for (const auto& c : kCbcCases) {
    SCOPED_TRACE(c.key);
    const Bytes key = FromHex(c.key);
    AAE aes;
    ASSERT_EQ(aes.SetKey(key.data(), static_cast<unsigned int>(key.size() * 8)), 0);

    Bytes out(64);
    aes.Set_CBC_Vector(iv.data());
    // Four blocks make the 64 bytes of the vector.
    aes.CBC_Encrypt(plain.data(), out.data(), 4);
    EXPECT_EQ(ToHex(out), c.cipher);

    Bytes split(64);
    aes.Set_CBC_Vector(iv.data());
    // Encrypting one block per call gives the same output only if each call leaves its last cipher
    // block as the next call's vector.
    for (int b = 0; b < 4; ++b) aes.CBC_Encrypt(plain.data() + 16 * b, split.data() + 16 * b, 1);
    EXPECT_EQ(split, out);

    Bytes back(64);
    aes.Set_CBC_Vector(iv.data());
    aes.CBC_Decrypt(out.data(), back.data(), 4);
    EXPECT_EQ(back, plain);

    // ECB over several blocks equals block by block.
    Bytes ecb(64), single(64);
    aes.Encrypt(plain.data(), ecb.data(), 4);
    for (int b = 0; b < 4; ++b) aes.Encrypt(plain.data() + 16 * b, single.data() + 16 * b, 1);
    EXPECT_EQ(ecb, single);
    // ECB has no chaining, so decrypting 3 blocks and then 1 must restore the plaintext.
    aes.Decrypt(ecb.data(), ecb.data(), 3);
    aes.Decrypt(ecb.data() + 48, ecb.data() + 48, 1);
    EXPECT_EQ(ecb, plain);

    Bytes in_place = out;
    aes.Set_CBC_Vector(iv.data());
    // In place, each block's ciphertext is overwritten by its plaintext yet is still needed as the
    // next block's vector. Splitting the work as 1 + 3 blocks also checks that the vector survives
    // between calls.
    aes.CBC_Decrypt(in_place.data(), in_place.data(), 1);
    aes.CBC_Decrypt(in_place.data() + 16, in_place.data() + 16, 3);
    EXPECT_EQ(in_place, plain);
  }
}

TEST_P(Aes, ZeroBlocksTouchNothingAndCopiesKeepWorking) {
  const Bytes key = FromHex(kCbcCases[0].key), iv = FromHex(kCbcVector), plain = FromHex(kCbcPlain);
  AAE aes;
  aes.SetKey(key.data(), 128);
  aes.Set_CBC_Vector(iv.data());
  Bytes out(16, 0xee);
  aes.Encrypt(plain.data(), out.data(), 0);
  aes.CBC_Encrypt(plain.data(), out.data(), 0);
  // With a count of zero neither ECB nor CBC writes to the output, which keeps its 0xee fill.
  EXPECT_EQ(out, Bytes(16, 0xee));

  AAE copy;
  copy = aes;  // carries key and vector
  copy.CBC_Encrypt(plain.data(), out.data(), 1);
  // The first 32 hex characters are the first cipher block, so the copy chains from the vector set
  // on the original.
  EXPECT_EQ(ToHex(out), std::string(kCbcCases[0].cipher).substr(0, 32));
}

// The hardware path against the portable one on random keys, vectors,
// lengths and piece sizes, through every mode.
TEST(AesPaths, HardwareMatchesPortableOnRandomInput) {
  if (!pdfcodecs::security::CpuHasAesNi()) GTEST_SKIP() << "this CPU has no AES-NI; only the portable path runs here";
  std::mt19937 random(20261212);
  auto bytes = [&random](std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
  };
  for (int trial = 0; trial < 300; ++trial) {
    // Cycles through 128-, 192- and 256-bit keys; block counts run from 0 to 69, so empty input is
    // covered too.
    const unsigned int bits = 128 + 64 * (trial % 3);
    const Bytes key = bytes(bits / 8), iv = bytes(16);
    const std::size_t blocks = random() % 70;
    const Bytes plain = bytes(16 * blocks);
    SCOPED_TRACE(testing::Message() << "bits " << bits << " blocks " << blocks);

    AAE portable, hardware;
    // The switch is flipped around each SetKey so that each object is keyed on its own path; both
    // objects are used afterwards with the switch off.
    pdfcodecs::security::ForcePortableCrypto(true);
    ASSERT_EQ(portable.SetKey(key.data(), bits), 0);
    pdfcodecs::security::ForcePortableCrypto(false);
    ASSERT_EQ(hardware.SetKey(key.data(), bits), 0);

    // Each side in its own random pieces; ECB and CBC, both directions.
    auto run = [&](AAE& aes, void (AAE::*op)(const unsigned char*, unsigned char*, unsigned int), const Bytes& in) {
      Bytes out(in.size());
      aes.Set_CBC_Vector(iv.data());
      for (std::size_t at = 0; at < blocks;) {
        const std::size_t piece = std::min<std::size_t>(blocks - at, 1 + random() % 20);
        (aes.*op)(in.data() + 16 * at, out.data() + 16 * at, static_cast<unsigned int>(piece));
        at += piece;
      }
      return out;
    };
    // One ECB call over all blocks, for comparison with the chained runs.
    auto ecb = [&](AAE& aes, bool encrypt, const Bytes& in) {
      Bytes out(in.size());
      if (encrypt) aes.Encrypt(in.data(), out.data(), static_cast<unsigned int>(blocks));
      else aes.Decrypt(in.data(), out.data(), static_cast<unsigned int>(blocks));
      return out;
    };
    const Bytes cbc = run(portable, &AAE::CBC_Encrypt, plain);
    EXPECT_EQ(run(hardware, &AAE::CBC_Encrypt, plain), cbc);
    EXPECT_EQ(run(hardware, &AAE::CBC_Decrypt, cbc), plain);
    EXPECT_EQ(run(portable, &AAE::CBC_Decrypt, cbc), plain);
    const Bytes encrypted = ecb(portable, true, plain);
    EXPECT_EQ(ecb(hardware, true, plain), encrypted);
    EXPECT_EQ(ecb(hardware, false, encrypted), plain);

    // In place, and the chaining vector carried on into a further call.
    Bytes in_place = cbc;
    hardware.Set_CBC_Vector(iv.data());
    hardware.CBC_Decrypt(in_place.data(), in_place.data(), static_cast<unsigned int>(blocks));
    EXPECT_EQ(in_place, plain);
    // Both objects last ran CBC decryption over the same ciphertext from the same vector, so one
    // further block encrypted on each must agree.
    const Bytes tail = bytes(16);
    Bytes tail_hw(16), tail_sw(16);
    hardware.CBC_Encrypt(tail.data(), tail_hw.data(), 1);
    portable.CBC_Encrypt(tail.data(), tail_sw.data(), 1);
    EXPECT_EQ(tail_hw, tail_sw);
  }
}

TEST(SecurityClasses, HeapObjectsLiveInRuntimeMemory) {
  const std::int64_t before = mk_testing::LiveBlocks();
  auto* md5 = new AAD;
  auto* sha1 = new SHA1;
  auto* rc4 = new AAC;
  auto* aes = new AAE[2];
  // Each new, including the two-element array, adds exactly one runtime block, so these classes
  // allocate through the runtime.
  EXPECT_EQ(mk_testing::LiveBlocks(), before + 4);
  delete md5;
  delete sha1;
  delete rc4;
  delete[] aes;
  EXPECT_EQ(mk_testing::LiveBlocks(), before);
}

}  // namespace
