/*
 * Implements AES-128/192/256 with 32-bit lookup tables and dispatches to AES-NI when the CPU
 * supports it. SetKey must run before any cipher call: it expands the encryption schedule, derives
 * the equivalent-inverse decryption schedule, and decides the path. On the hardware path it
 * rewrites both schedules in place as byte sequences, so from then on they are usable only by the
 * aesni routines, chosen through hardware_. ECB calls process independent blocks two at a time.
 * The CBC calls carry the chaining vector in vector_ from one call to the next. The destructor
 * wipes the whole object.
 */
#include "pdfcodecs/security/aes.h"

#include <cstring>
#include <initializer_list>

#include "security/aes_ni.h"
#include "security/aes_tables.h"
#include "security/cpu_dispatch.h"
#include "security/byte_order.h"
#include "security/wipe.h"

namespace {

using pdfcodecs::security::aes::kTables;

// Each direction uses four tables, and each is indexed by one byte of the state.
constexpr const auto& Fw = kTables.forward;
constexpr const auto& Inv = kTables.inverse;

// Applies the S-box to each of the four bytes of a word.
std::uint32_t SubWord(std::uint32_t w) {
  const auto& s = kTables.sbox;
  return (std::uint32_t{s[w >> 24]} << 24) | (std::uint32_t{s[(w >> 16) & 255]} << 16) |
         (std::uint32_t{s[(w >> 8) & 255]} << 8) | s[w & 255];
}

// InvMixColumns of one round-key word: the inverse tables undo the S-box
// they contain when fed S-box outputs.
std::uint32_t InvMixColumn(std::uint32_t w) {
  const auto& s = kTables.sbox;
  return Inv[0][s[w >> 24]] ^ Inv[1][s[(w >> 16) & 255]] ^ Inv[2][s[(w >> 8) & 255]] ^ Inv[3][s[w & 255]];
}

void XorBlock(unsigned char* out, const unsigned char* a, const unsigned char* b) {
  for (int k = 0; k < 16; ++k) out[k] = static_cast<unsigned char>(a[k] ^ b[k]);
}

// One table-driven round on n blocks: SubBytes, ShiftRows, MixColumns and
// AddRoundKey, or their inverses. ShiftRows takes row k of column c from
// column c + k (forward) or c - k (inverse).
template <int n, bool inverse>
[[gnu::always_inline]] inline void Round(const std::uint32_t* rk, std::uint32_t (*out)[4],
                                         const std::uint32_t (*in)[4]) {
  // d = 3 reaches column c - k modulo 4: in the inverse round, row 1 of column 0 comes from column
  // 3.
  constexpr int d = inverse ? 3 : 1;
  const auto& T = inverse ? Inv : Fw;
  for (int b = 0; b < n; ++b)
    for (int c = 0; c < 4; ++c)
      out[b][c] = T[0][in[b][c] >> 24] ^ T[1][(in[b][(c + d) & 3] >> 16) & 255] ^
                  T[2][(in[b][(c + 2 * d) & 3] >> 8) & 255] ^ T[3][in[b][(c + 3 * d) & 3] & 255] ^ rk[c];
}

// The whole cipher on n consecutive blocks (independent ones interleave,
// which hides the table-load latency), with rounds + 1 round keys.
template <int n, bool inverse>
[[gnu::always_inline]] inline void Cipher(const std::uint32_t* rk, int rounds, const unsigned char* in,
                                          unsigned char* out) {
  std::uint32_t s[n][4], t[n][4];
  for (int b = 0; b < n; ++b)
    for (int c = 0; c < 4; ++c) s[b][c] = pdfcodecs::security::LoadBigEndian32(in + 16 * b + 4 * c) ^ rk[c];
  // The full rounds alternate between s and t to avoid copies. With 10 rounds, rounds 1 to 9 run
  // and round 9 lands in t, so the odd final count needs the copy back into s; the same holds for
  // 12 and 14 rounds.
  for (int round = 1; round < rounds; round += 2) {
    Round<n, inverse>(rk + 4 * round, t, s);
    if (round + 1 == rounds) {
      std::memcpy(s, t, sizeof s);
      break;
    }
    Round<n, inverse>(rk + 4 * round + 4, s, t);
  }
  // Last round: no (Inv)MixColumns, so the S-box alone.
  constexpr int d = inverse ? 3 : 1;
  const auto& S = inverse ? kTables.inverse_sbox : kTables.sbox;
  // The final round key starts at word 4 × rounds.
  rk += 4 * rounds;
  for (int b = 0; b < n; ++b)
    for (int c = 0; c < 4; ++c) {
      const std::uint32_t word =
          (std::uint32_t{S[s[b][c] >> 24]} << 24) | (std::uint32_t{S[(s[b][(c + d) & 3] >> 16) & 255]} << 16) |
          (std::uint32_t{S[(s[b][(c + 2 * d) & 3] >> 8) & 255]} << 8) | S[s[b][(c + 3 * d) & 3] & 255];
      pdfcodecs::security::StoreBigEndian32(out + 16 * b + 4 * c, word ^ rk[c]);
    }
}

// A schedule that SetKey stored as bytes for the hardware path.
const unsigned char* HardwareKeys(const std::uint32_t* schedule) {
  return reinterpret_cast<const unsigned char*>(schedule);
}

}  // namespace

// hardware_ stays zero until SetKey chooses a path.
AAE::AAE() : rounds_(0), hardware_(0) {}

AAE::~AAE() { pdfcodecs::security::Wipe(this, sizeof *this); }

// Any key size other than 128, 192 or 256 bits returns -1 and leaves the schedules and round count
// as they were.
std::int32_t AAE::SetKey(const void* key, unsigned int keyBits) {
  int rounds;
  switch (keyBits) {
    case 128: rounds = 10; break;
    case 192: rounds = 12; break;
    case 256: rounds = 14; break;
    default: return -1;
  }
  rounds_ = rounds;

  // Key expansion, FIPS-197 5.2.
  const int nk = static_cast<int>(keyBits / 32);
  // Each of the rounds + 1 round keys has four words: a 128-bit key has nk = 4 and gets 44 words,
  // and a 256-bit key has nk = 8 and gets 60.
  const int words = 4 * (rounds + 1);
  const unsigned char* bytes = static_cast<const unsigned char*>(key);
  std::uint32_t* w = encryption_;
  for (int k = 0; k < nk; ++k) w[k] = pdfcodecs::security::LoadBigEndian32(bytes + 4 * k);
  for (int k = nk; k < words; ++k) {
    std::uint32_t temp = w[k - 1];
    // Every nk-th word is rotated, substituted and combined with a round constant; for a 128-bit
    // key, word 4 uses round_constants[0].
    if (k % nk == 0)
      temp = SubWord(pdfcodecs::security::Rotl32(temp, 8)) ^ kTables.round_constants[k / nk - 1];
    else if (nk > 6 && k % nk == 4)
      temp = SubWord(temp);
    w[k] = w[k - nk] ^ temp;
  }

  // Equivalent inverse cipher, FIPS-197 5.3.5: round keys in reverse order,
  // all but the first and last through InvMixColumns.
  for (int round = 0; round <= rounds; ++round) {
    // Decryption round key 0 is the last encryption round key, and so on in reverse.
    const std::uint32_t* from = encryption_ + 4 * (rounds - round);
    std::uint32_t* to = decryption_ + 4 * round;
    const bool outer = round == 0 || round == rounds;
    for (int c = 0; c < 4; ++c) to[c] = outer ? from[c] : InvMixColumn(from[c]);
  }

  // The hardware path takes the same schedules, as bytes.
  hardware_ = pdfcodecs::security::UseAesNi() ? 1 : 0;
  if (hardware_) {
    for (std::uint32_t* schedule : {encryption_, decryption_})
      for (int k = 0; k < words; ++k) {
        unsigned char word[4];
        // Each word is stored as its big-endian bytes in its own slot, so the schedule reads as a
        // key byte stream in memory order.
        pdfcodecs::security::StoreBigEndian32(word, schedule[k]);
        std::memcpy(&schedule[k], word, 4);
      }
  }
  return 0;
}


// Exactly 16 bytes are read. The CBC calls then overwrite vector_ with the last ciphertext block,
// so consecutive calls chain.
void AAE::Set_CBC_Vector(const unsigned char* iv) { std::memcpy(vector_, iv, 16); }

void AAE::ForwardROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const {
  // The pointer is advanced before use, so a caller passes the previous round's key and gets it
  // moved forward by one round.
  roundKey += 4;
  Round<1, false>(roundKey, reinterpret_cast<std::uint32_t(*)[4]>(out), reinterpret_cast<const std::uint32_t(*)[4]>(in));
}

void AAE::ReverseROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const {
  roundKey += 4;
  Round<1, true>(roundKey, reinterpret_cast<std::uint32_t(*)[4]>(out), reinterpret_cast<const std::uint32_t(*)[4]>(in));
}

void AAE::EncryptBlock(const unsigned char* in, unsigned char* out) const { Encrypt(in, out, 1); }

void AAE::DecryptBlock(const unsigned char* in, unsigned char* out) const { Decrypt(in, out, 1); }

void AAE::Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const {
  if (hardware_) return pdfcodecs::security::aesni::Encrypt(HardwareKeys(encryption_), rounds_, in, out, blocks);
  unsigned int b = 0;
  // Blocks go through in pairs, with any odd one last: 5 blocks make two pairs and one single.
  for (; b + 2 <= blocks; b += 2) Cipher<2, false>(encryption_, rounds_, in + 16 * b, out + 16 * b);
  if (b < blocks) Cipher<1, false>(encryption_, rounds_, in + 16 * b, out + 16 * b);
}

void AAE::Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const {
  if (hardware_) return pdfcodecs::security::aesni::Decrypt(HardwareKeys(decryption_), rounds_, in, out, blocks);
  unsigned int b = 0;
  for (; b + 2 <= blocks; b += 2) Cipher<2, true>(decryption_, rounds_, in + 16 * b, out + 16 * b);
  if (b < blocks) Cipher<1, true>(decryption_, rounds_, in + 16 * b, out + 16 * b);
}

// Blocks are chained one after another, because each one is mixed with the previous ciphertext.
void AAE::CBC_Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) {
  if (hardware_) return pdfcodecs::security::aesni::CbcEncrypt(HardwareKeys(encryption_), rounds_, vector_, in, out, blocks);
  for (unsigned int b = 0; b < blocks; ++b) {
    unsigned char mixed[16];
    XorBlock(mixed, in + 16 * b, vector_);
    Cipher<1, false>(encryption_, rounds_, mixed, out + 16 * b);
    // The ciphertext just written becomes the vector for the next block and for the next call.
    std::memcpy(vector_, out + 16 * b, 16);
  }
}

void AAE::CBC_Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) {
  if (hardware_) return pdfcodecs::security::aesni::CbcDecrypt(HardwareKeys(decryption_), rounds_, vector_, in, out, blocks);
  // Blocks decrypt independently, two at a time; the cipher blocks are kept
  // before out (which may be in) is overwritten.
  unsigned char cipher[32], plain[32];
  for (unsigned int b = 0; b < blocks;) {
    const unsigned int n = blocks - b >= 2 ? 2 : 1;
    std::memcpy(cipher, in + 16 * b, 16 * n);
    if (n == 2) Cipher<2, true>(decryption_, rounds_, cipher, plain);
    else Cipher<1, true>(decryption_, rounds_, cipher, plain);
    // The first block of the pair is mixed with the carried vector.
    XorBlock(out + 16 * b, plain, vector_);
    // The second block of a pair is mixed with the first block's ciphertext.
    if (n == 2) XorBlock(out + 16 * b + 16, plain + 16, cipher);
    // The last ciphertext block handled becomes the vector.
    std::memcpy(vector_, cipher + 16 * (n - 1), 16);
    b += n;
  }
}
