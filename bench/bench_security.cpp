// Throughput of the hashes and ciphers over a 64 KB buffer; with OpenSSL's
// libcrypto present, the same work through its EVP interface beside them.
// Run with OPENSSL_ia32cap=~0x200000200000000 to compare against OpenSSL
// without AES-NI.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pdfcodecs/security/aes.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/rc4.h"
#include "peer_ratio.h"
#include "security/sha256.h"

#if defined(PDFCODECS_BENCH_OPENSSL)
#include <openssl/evp.h>
#endif

namespace {

constexpr std::size_t kSize = 64 * 1024;

std::vector<unsigned char> Data() {
  std::vector<unsigned char> v(kSize);
  for (std::size_t k = 0; k < kSize; ++k) v[k] = static_cast<unsigned char>(k * 131 + 7);
  return v;
}

void Count(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_MD5(benchmark::State& state) {
  auto data = Data();
  for (auto _ : state) {
    AAD md5;
    md5.Update(data.data(), kSize);
    benchmark::DoNotOptimize(md5.Get());
  }
  Count(state);
}

void BM_SHA256(benchmark::State& state) {
  auto data = Data();
  unsigned char digest[32];
  for (auto _ : state) {
    security::SHA256 sha;
    sha.Update(data.data(), kSize);
    sha.Finish(digest);
    benchmark::DoNotOptimize(digest);
  }
  Count(state);
}

void BM_RC4(benchmark::State& state) {
  auto data = Data();
  const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  AAC rc4;
  rc4.Init(key, sizeof key);
  for (auto _ : state) {
    rc4.Process(data.data(), data.data(), kSize);
    benchmark::DoNotOptimize(data.data());
  }
  Count(state);
}

// state.range(0): key bits; state.range(1): 1 encrypt, 0 decrypt.
void BM_AES_CBC(benchmark::State& state) {
  auto data = Data();
  const unsigned char key[32] = {1, 2, 3};
  const unsigned char iv[16] = {};
  AAE aes;
  aes.SetKey(key, static_cast<unsigned int>(state.range(0)));
  aes.Set_CBC_Vector(iv);
  for (auto _ : state) {
    if (state.range(1)) aes.CBC_Encrypt(data.data(), data.data(), kSize / 16);
    else aes.CBC_Decrypt(data.data(), data.data(), kSize / 16);
    benchmark::DoNotOptimize(data.data());
  }
  Count(state);
}

BENCHMARK(BM_MD5);
BENCHMARK(BM_SHA256);
BENCHMARK(BM_RC4);
BENCHMARK(BM_AES_CBC)->ArgNames({"bits", "encrypt"})->Args({128, 1})->Args({128, 0})->Args({256, 1})->Args({256, 0});

#if defined(PDFCODECS_BENCH_OPENSSL)
void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
  auto data = Data();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), kSize, digest, &length, md, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  Count(state);
}

void OpenSslCipher(benchmark::State& state, const EVP_CIPHER* cipher, int encrypt) {
  auto data = Data();
  std::vector<unsigned char> out(kSize + 32);
  const unsigned char key[32] = {1, 2, 3};
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int length = 0;
  for (auto _ : state) {
    EVP_CipherUpdate(ctx, out.data(), &length, data.data(), static_cast<int>(kSize));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  Count(state);
}

void BM_OpenSSL_MD5(benchmark::State& state) { OpenSslDigest(state, EVP_md5()); }
void BM_OpenSSL_SHA256(benchmark::State& state) { OpenSslDigest(state, EVP_sha256()); }
void BM_OpenSSL_AES_CBC(benchmark::State& state) {
  OpenSslCipher(state, state.range(0) == 128 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(),
                static_cast<int>(state.range(1)));
}
BENCHMARK(BM_OpenSSL_MD5);
BENCHMARK(BM_OpenSSL_SHA256);
BENCHMARK(BM_OpenSSL_AES_CBC)
    ->ArgNames({"bits", "encrypt"})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Args({256, 1})
    ->Args({256, 0});

using pdfcodecs::bench::CompareWithPeer;
const bool kRatios = (CompareWithPeer("BM_MD5", "BM_OpenSSL_MD5"), CompareWithPeer("BM_SHA256", "BM_OpenSSL_SHA256"),
                      CompareWithPeer("BM_AES_CBC/bits:128/encrypt:1", "BM_OpenSSL_AES_CBC/bits:128/encrypt:1"),
                      CompareWithPeer("BM_AES_CBC/bits:128/encrypt:0", "BM_OpenSSL_AES_CBC/bits:128/encrypt:0"),
                      CompareWithPeer("BM_AES_CBC/bits:256/encrypt:1", "BM_OpenSSL_AES_CBC/bits:256/encrypt:1"),
                      CompareWithPeer("BM_AES_CBC/bits:256/encrypt:0", "BM_OpenSSL_AES_CBC/bits:256/encrypt:0"), true);
#endif

}  // namespace
