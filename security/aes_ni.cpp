/*
 * Encrypts and decrypts 16-byte AES blocks in ECB and CBC modes with the AES-NI instructions,
 * using round keys the caller has already expanded (rounds + 1 of them). Each public function
 * turns the run-time round count into a template argument through ByRounds. The chosen routine
 * loads the schedule once into a Schedule, then passes blocks through Cipher. Independent blocks
 * go eight at a time and the tail one at a time; CBC encryption goes one at a time throughout,
 * because each block needs the ciphertext before it. The CBC routines write their last ciphertext
 * block back into vector, so a later call continues the chain. On other architectures the same
 * functions only abort.
 */
#include "security/aes_ni.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#include <type_traits>

// Only this file is compiled for the instructions; callers reach it after
// the run-time CPU check. clang ignores GCC's target pragma.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("aes,sse4.1"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("aes,sse4.1")
#endif

namespace pdfcodecs::security::aesni {
namespace {

// Blocks decrypted (or encrypted in ECB) at once: AESDEC has a latency of
// several cycles and more than one unit, so independent blocks overlap.
constexpr int kInFlight = 8;

// Reads R + 1 consecutive 16-byte round keys, so keys must hold 16 * (R + 1) bytes: 176 for R =
// 10, 240 for R = 14. The loads are unaligned, so keys needs no particular alignment.
template <int R>
struct Schedule {
  __m128i k[R + 1];
  explicit Schedule(const unsigned char* keys) {
    for (int i = 0; i <= R; ++i) k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + 16 * i));
  }
};

__m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Whitens with k[0], runs R - 1 full rounds, then the last round with k[R]. The inner loops sweep
// all N blocks within each round, so their AES instructions do not wait on one another. With
// inverse set it uses AESDEC, which needs the decryption-form schedule.
template <int R, int N, bool inverse>
[[gnu::always_inline]] inline void Cipher(const Schedule<R>& s, __m128i (&b)[N]) {
  for (int n = 0; n < N; ++n) b[n] = _mm_xor_si128(b[n], s.k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < R; ++r)
    for (int n = 0; n < N; ++n) b[n] = inverse ? _mm_aesdec_si128(b[n], s.k[r]) : _mm_aesenc_si128(b[n], s.k[r]);
  for (int n = 0; n < N; ++n) b[n] = inverse ? _mm_aesdeclast_si128(b[n], s.k[R]) : _mm_aesenclast_si128(b[n], s.k[R]);
}

// Eight-block groups run first, then single blocks: 19 blocks run as two groups covering 16, then
// three singles. With 0 blocks, nothing runs beyond loading the schedule.
template <int R, bool inverse>
void Ecb(const unsigned char* keys, const unsigned char* in, unsigned char* out, std::size_t blocks) {
  const Schedule<R> s(keys);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i b[kInFlight];
    for (int n = 0; n < kInFlight; ++n) b[n] = Load(in + 16 * n);
    Cipher<R, kInFlight, inverse>(s, b);
    for (int n = 0; n < kInFlight; ++n) Store(out + 16 * n, b[n]);
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    __m128i b[1] = {Load(in)};
    Cipher<R, 1, inverse>(s, b);
    Store(out, b[0]);
  }
}

template <int R>
void CbcEncryptRounds(const unsigned char* keys, unsigned char* vector, const unsigned char* in, unsigned char* out,
                      std::size_t blocks) {
  const Schedule<R> s(keys);
  // A one-element array because Cipher takes blocks by array reference; it holds the vector, then
  // each ciphertext in turn.
  __m128i chain[1] = {Load(vector)};
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    chain[0] = _mm_xor_si128(chain[0], Load(in));
    Cipher<R, 1, false>(s, chain);
    Store(out, chain[0]);
  }
  Store(vector, chain[0]);
}

// Cipher blocks are loaded before any output is stored, so out may be in.
template <int R>
void CbcDecryptRounds(const unsigned char* keys, unsigned char* vector, const unsigned char* in, unsigned char* out,
                      std::size_t blocks) {
  const Schedule<R> s(keys);
  __m128i previous = Load(vector);
  for (; blocks >= kInFlight; blocks -= kInFlight, in += 16 * kInFlight, out += 16 * kInFlight) {
    __m128i c[kInFlight], b[kInFlight];
    // c keeps the ciphertext, which is the next block's chaining value, because Cipher overwrites
    // b.
    for (int n = 0; n < kInFlight; ++n) b[n] = c[n] = Load(in + 16 * n);
    Cipher<R, kInFlight, true>(s, b);
    // Block 0 of a group chains to the vector or to the last block of the previous group; each
    // other block chains to its neighbour's ciphertext.
    Store(out, _mm_xor_si128(b[0], previous));
    for (int n = 1; n < kInFlight; ++n) Store(out + 16 * n, _mm_xor_si128(b[n], c[n - 1]));
    previous = c[kInFlight - 1];
  }
  for (; blocks > 0; --blocks, in += 16, out += 16) {
    const __m128i c = Load(in);
    __m128i b[1] = {c};
    Cipher<R, 1, true>(s, b);
    Store(out, _mm_xor_si128(b[0], previous));
    previous = c;
  }
  Store(vector, previous);
}

// Calls f with the round count as a compile-time constant.
template <class F>
void ByRounds(int rounds, F f) {
  // 10 and 12 select those counts; any other value, 14 included, runs 14 rounds.
  switch (rounds) {
    case 10: f(std::integral_constant<int, 10>{}); break;
    case 12: f(std::integral_constant<int, 12>{}); break;
    default: f(std::integral_constant<int, 14>{}); break;
  }
}

}  // namespace

void Encrypt(const unsigned char* keys, int rounds, const unsigned char* in, unsigned char* out, std::size_t blocks) {
  ByRounds(rounds, [&](auto r) { Ecb<r.value, false>(keys, in, out, blocks); });
}

void Decrypt(const unsigned char* keys, int rounds, const unsigned char* in, unsigned char* out, std::size_t blocks) {
  ByRounds(rounds, [&](auto r) { Ecb<r.value, true>(keys, in, out, blocks); });
}

void CbcEncrypt(const unsigned char* keys, int rounds, unsigned char* vector, const unsigned char* in,
                unsigned char* out, std::size_t blocks) {
  ByRounds(rounds, [&](auto r) { CbcEncryptRounds<r.value>(keys, vector, in, out, blocks); });
}

void CbcDecrypt(const unsigned char* keys, int rounds, unsigned char* vector, const unsigned char* in,
                unsigned char* out, std::size_t blocks) {
  ByRounds(rounds, [&](auto r) { CbcDecryptRounds<r.value>(keys, vector, in, out, blocks); });
}

}  // namespace pdfcodecs::security::aesni

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

#include <cstdlib>

// No AES-NI on this architecture: the dispatch never chooses these.
namespace pdfcodecs::security::aesni {
// std::abort ends the process, so these never return with out unwritten.
void Encrypt(const unsigned char*, int, const unsigned char*, unsigned char*, std::size_t) { std::abort(); }
void Decrypt(const unsigned char*, int, const unsigned char*, unsigned char*, std::size_t) { std::abort(); }
void CbcEncrypt(const unsigned char*, int, unsigned char*, const unsigned char*, unsigned char*, std::size_t) {
  std::abort();
}
void CbcDecrypt(const unsigned char*, int, unsigned char*, const unsigned char*, unsigned char*, std::size_t) {
  std::abort();
}
}  // namespace pdfcodecs::security::aesni

#endif
