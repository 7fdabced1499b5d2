// Throughput of the hashes and ciphers over a 64 KB buffer, on the paths the
// CPU dispatch picks (AES-NI, SHA-NI) and on the forced portable code; with
// OpenSSL's libcrypto present, the same work through its EVP interface
// beside them, and at the end each of ours as a ratio to OpenSSL's.
// Run with OPENSSL_ia32cap=~0x200000200000000 to compare against OpenSSL
// without AES-NI as well.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdfcodecs/security/aes.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/pdf_security_r6.h"
#include "pdfcodecs/security/rc4.h"
#include "pdfcodecs/security/sha1.h"
#include "peer_ratio.h"
#include "security/cpu_dispatch.h"
#include "security/sha256.h"
#include "security/sha512.h"

#if defined(PDFCODECS_BENCH_OPENSSL)
#include <openssl/evp.h>
#endif

namespace {

// 64 KB is a multiple of the 16-byte AES block, so the CBC benchmarks process whole blocks: kSize
// / 16 = 4096 of them.
constexpr std::size_t kSize = 64 * 1024;

// Builds the same bytes on every call, byte k being (k * 131 + 7) mod 256 (k = 1 gives 138), so
// each of our benchmarks and its OpenSSL peer work on identical input.
std::vector<unsigned char> Data() {
  std::vector<unsigned char> v(kSize);
  for (std::size_t k = 0; k < kSize; ++k) v[k] = static_cast<unsigned char>(k * 131 + 7);
  return v;
}

// Reports bytes per second as iterations times 64 KB; 1000 iterations count as 65,536,000 bytes.
void Count(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

// The portable code for the length of one benchmark.
class PortableScope {
 public:
  explicit PortableScope(bool portable) { pdfcodecs::security::ForcePortableCrypto(portable); }
  // Always resets to false, even when nothing was forced, so the next benchmark starts on the path
  // the CPU dispatch picks.
  ~PortableScope() { pdfcodecs::security::ForcePortableCrypto(false); }
};

// Takes the digest through Get() rather than Finish(), so it does not fit Digest below and has no
// portable variant.
void BM_MD5(benchmark::State& state) {
  auto data = Data();
  for (auto _ : state) {
    AAD md5;
    md5.Update(data.data(), kSize);
    benchmark::DoNotOptimize(md5.Get());
  }
  Count(state);
}

template <class Hash, bool portable>
void Digest(benchmark::State& state) {
  // The scope must outlive the timing loop, so it is declared first and spans the whole function.
  const PortableScope scope(portable);
  auto data = Data();
  // 64 bytes holds the largest digest measured here, SHA-512's.
  unsigned char digest[64];
  for (auto _ : state) {
    // A fresh object each pass, so every iteration hashes exactly 64 KB from the initial state and
    // the setup cost is timed as well.
    Hash hash;
    hash.Update(data.data(), kSize);
    hash.Finish(digest);
    benchmark::DoNotOptimize(digest);
  }
  Count(state);
}

void BM_SHA1(benchmark::State& state) { Digest<SHA1, false>(state); }
void BM_SHA1_Portable(benchmark::State& state) { Digest<SHA1, true>(state); }
void BM_SHA256(benchmark::State& state) { Digest<pdfcodecs::security::SHA256, false>(state); }
void BM_SHA256_Portable(benchmark::State& state) { Digest<pdfcodecs::security::SHA256, true>(state); }
void BM_SHA512(benchmark::State& state) { Digest<pdfcodecs::security::SHA512, false>(state); }

void BM_RC4(benchmark::State& state) {
  auto data = Data();
  const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  AAC rc4;
  // The key schedule runs once outside the loop; the buffer is processed in place, so each pass
  // works on the previous pass's output.
  rc4.Init(key, sizeof key);
  for (auto _ : state) {
    rc4.Process(data.data(), data.data(), kSize);
    benchmark::DoNotOptimize(data.data());
  }
  Count(state);
}

// state.range(0): key bits; state.range(1): 1 encrypt, 0 decrypt.
template <bool portable>
void AesCbc(benchmark::State& state) {
  const PortableScope scope(portable);
  auto data = Data();
  // Only the first three key bytes are non-zero; the rest are zero, as in OpenSslCipher.
  const unsigned char key[32] = {1, 2, 3};
  const unsigned char iv[16] = {};
  AAE aes;
  aes.SetKey(key, static_cast<unsigned int>(state.range(0)));
  aes.Set_CBC_Vector(iv);
  for (auto _ : state) {
    // In place over 4096 blocks; later passes process earlier ciphertext, which leaves the amount
    // of work unchanged.
    if (state.range(1)) aes.CBC_Encrypt(data.data(), data.data(), kSize / 16);
    else aes.CBC_Decrypt(data.data(), data.data(), kSize / 16);
    benchmark::DoNotOptimize(data.data());
  }
  Count(state);
}

void BM_AES_CBC(benchmark::State& state) { AesCbc<false>(state); }
void BM_AES_CBC_Portable(benchmark::State& state) { AesCbc<true>(state); }

void AesArgs(benchmark::internal::Benchmark* b) {
  // ArgNames makes names such as "bits:128/encrypt:1"; CompareAllWithOpenSsl builds exactly these
  // strings, so the two lists must stay in step.
  b->ArgNames({"bits", "encrypt"})->Args({128, 1})->Args({128, 0})->Args({256, 1})->Args({256, 0});
}

// One revision 6 user-password check (two iterated hashes), as a reader
// does on opening a document; no peer here.
void BM_Revision6Check(benchmark::State& state) {
  unsigned char O[48], U[48], OE[32], UE[32], Perms[16];
  PDF_GenerateEncryptParamsV5 gen{"owner", 5, "user", 4, 0xFFFFFFFC, 1, O, U, OE, UE, Perms, {}};
  // Generation happens once outside the loop, so only the password check is timed.
  PDF_GenerateEncryptParams_V6(gen);
  for (auto _ : state) {
    PDF_CheckPasswordV5 check{"user", 4, O, U, OE, UE, Perms, gen.P, 1, 1, {}};
    benchmark::DoNotOptimize(PDF_CheckPassword_V6(check));
  }
}

BENCHMARK(BM_MD5);
BENCHMARK(BM_SHA1);
BENCHMARK(BM_SHA1_Portable);
BENCHMARK(BM_SHA256);
BENCHMARK(BM_SHA256_Portable);
BENCHMARK(BM_SHA512);
BENCHMARK(BM_RC4);
BENCHMARK(BM_AES_CBC)->Apply(AesArgs);
BENCHMARK(BM_AES_CBC_Portable)->Apply(AesArgs);
// Milliseconds, since one check takes far longer than one 64 KB hash.
BENCHMARK(BM_Revision6Check)->Unit(benchmark::kMillisecond);

#if defined(PDFCODECS_BENCH_OPENSSL)
// EVP_Digest is one-shot and sets up its context on each call, like the fresh hash object in
// Digest.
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
  // Unlike ours, the output goes to a separate buffer; the 32 spare bytes leave room beyond the 64
  // KB.
  std::vector<unsigned char> out(kSize + 32);
  const unsigned char key[32] = {1, 2, 3};
  const unsigned char iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The context is set up once, so each EVP_CipherUpdate carries on the CBC chain from the
  // previous iteration.
  EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, encrypt);
  // Without padding, decryption does not hold back the last block, so every update outputs all
  // 4096 blocks.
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
void BM_OpenSSL_SHA1(benchmark::State& state) { OpenSslDigest(state, EVP_sha1()); }
void BM_OpenSSL_SHA256(benchmark::State& state) { OpenSslDigest(state, EVP_sha256()); }
void BM_OpenSSL_SHA512(benchmark::State& state) { OpenSslDigest(state, EVP_sha512()); }
void BM_OpenSSL_AES_CBC(benchmark::State& state) {
  // Any key size other than 128 selects AES-256; AesArgs supplies only 128 and 256.
  OpenSslCipher(state, state.range(0) == 128 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(),
                static_cast<int>(state.range(1)));
}
BENCHMARK(BM_OpenSSL_MD5);
BENCHMARK(BM_OpenSSL_SHA1);
BENCHMARK(BM_OpenSSL_SHA256);
BENCHMARK(BM_OpenSSL_SHA512);
BENCHMARK(BM_OpenSSL_AES_CBC)->Apply(AesArgs);

// Ours (on the path the CPU dispatch picks, and forced portable) against
// OpenSSL's default paths.
bool CompareAllWithOpenSsl() {
  using pdfcodecs::bench::CompareWithPeer;
  for (const char* digest : {"MD5", "SHA1", "SHA256", "SHA512"}) {
    // Names must match the registered ones exactly, e.g. "BM_SHA1" against "BM_OpenSSL_SHA1".
    CompareWithPeer(std::string("BM_").append(digest).c_str(), std::string("BM_OpenSSL_").append(digest).c_str());
  }
  // Only SHA1 and SHA256 have forced-portable variants.
  for (const char* digest : {"SHA1", "SHA256"}) {
    CompareWithPeer(std::string("BM_").append(digest).append("_Portable").c_str(),
                    std::string("BM_OpenSSL_").append(digest).c_str());
  }
  for (const char* args : {"bits:128/encrypt:1", "bits:128/encrypt:0", "bits:256/encrypt:1", "bits:256/encrypt:0"}) {
    // One OpenSSL peer serves both our dispatched and our portable AES runs.
    const std::string peer = std::string("BM_OpenSSL_AES_CBC/") + args;
    CompareWithPeer((std::string("BM_AES_CBC/") + args).c_str(), peer.c_str());
    CompareWithPeer((std::string("BM_AES_CBC_Portable/") + args).c_str(), peer.c_str());
  }
  return true;
}
// The initializer runs CompareAllWithOpenSsl during static initialization, before main; the bool
// exists only to make that call.
const bool kRatios = CompareAllWithOpenSsl();
#endif

}  // namespace
