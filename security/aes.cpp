#include "pdfcodecs/security/aes.h"

#include <cstring>

#include "security/aes_tables.h"
#include "security/byte_order.h"
#include "security/wipe.h"

namespace {

using security::aes::kTables;

constexpr const auto& Fw = kTables.forward;
constexpr const auto& Inv = kTables.inverse;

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

}  // namespace

AAE::AAE() : rounds_(0) {}

AAE::~AAE() { security::Wipe(this, sizeof *this); }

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
  const int words = 4 * (rounds + 1);
  const unsigned char* bytes = static_cast<const unsigned char*>(key);
  std::uint32_t* w = encryption_;
  for (int k = 0; k < nk; ++k) w[k] = security::LoadBigEndian32(bytes + 4 * k);
  for (int k = nk; k < words; ++k) {
    std::uint32_t temp = w[k - 1];
    if (k % nk == 0)
      temp = SubWord(security::Rotl32(temp, 8)) ^ kTables.round_constants[k / nk - 1];
    else if (nk > 6 && k % nk == 4)
      temp = SubWord(temp);
    w[k] = w[k - nk] ^ temp;
  }

  // Equivalent inverse cipher, FIPS-197 5.3.5: round keys in reverse order,
  // all but the first and last through InvMixColumns.
  for (int round = 0; round <= rounds; ++round) {
    const std::uint32_t* from = encryption_ + 4 * (rounds - round);
    std::uint32_t* to = decryption_ + 4 * round;
    const bool outer = round == 0 || round == rounds;
    for (int c = 0; c < 4; ++c) to[c] = outer ? from[c] : InvMixColumn(from[c]);
  }
  return 0;
}

void AAE::Set_CBC_Vector(const unsigned char* iv) { std::memcpy(vector_, iv, 16); }

void AAE::ForwardROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const {
  roundKey += 4;
  for (int c = 0; c < 4; ++c)
    out[c] = Fw[0][in[c] >> 24] ^ Fw[1][(in[(c + 1) & 3] >> 16) & 255] ^ Fw[2][(in[(c + 2) & 3] >> 8) & 255] ^
             Fw[3][in[(c + 3) & 3] & 255] ^ roundKey[c];
}

void AAE::ReverseROUND(const std::uint32_t*& roundKey, std::uint32_t* out, const std::uint32_t* in) const {
  roundKey += 4;
  for (int c = 0; c < 4; ++c)
    out[c] = Inv[0][in[c] >> 24] ^ Inv[1][(in[(c + 3) & 3] >> 16) & 255] ^ Inv[2][(in[(c + 2) & 3] >> 8) & 255] ^
             Inv[3][in[(c + 1) & 3] & 255] ^ roundKey[c];
}

void AAE::EncryptBlock(const unsigned char* in, unsigned char* out) const {
  const std::uint32_t* rk = encryption_;
  std::uint32_t s[4], t[4];
  for (int c = 0; c < 4; ++c) s[c] = security::LoadBigEndian32(in + 4 * c) ^ rk[c];
  for (int round = 1; round < rounds_; round += 2) {
    ForwardROUND(rk, t, s);
    if (round + 1 < rounds_) ForwardROUND(rk, s, t);
    else std::memcpy(s, t, sizeof s);
  }
  // Last round: SubBytes, ShiftRows and AddRoundKey, no MixColumns.
  rk += 4;
  const auto& sb = kTables.sbox;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t word = (std::uint32_t{sb[s[c] >> 24]} << 24) |
                               (std::uint32_t{sb[(s[(c + 1) & 3] >> 16) & 255]} << 16) |
                               (std::uint32_t{sb[(s[(c + 2) & 3] >> 8) & 255]} << 8) | sb[s[(c + 3) & 3] & 255];
    security::StoreBigEndian32(out + 4 * c, word ^ rk[c]);
  }
}

void AAE::DecryptBlock(const unsigned char* in, unsigned char* out) const {
  const std::uint32_t* rk = decryption_;
  std::uint32_t s[4], t[4];
  for (int c = 0; c < 4; ++c) s[c] = security::LoadBigEndian32(in + 4 * c) ^ rk[c];
  for (int round = 1; round < rounds_; round += 2) {
    ReverseROUND(rk, t, s);
    if (round + 1 < rounds_) ReverseROUND(rk, s, t);
    else std::memcpy(s, t, sizeof s);
  }
  rk += 4;
  const auto& ib = kTables.inverse_sbox;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t word = (std::uint32_t{ib[s[c] >> 24]} << 24) |
                               (std::uint32_t{ib[(s[(c + 3) & 3] >> 16) & 255]} << 16) |
                               (std::uint32_t{ib[(s[(c + 2) & 3] >> 8) & 255]} << 8) | ib[s[(c + 1) & 3] & 255];
    security::StoreBigEndian32(out + 4 * c, word ^ rk[c]);
  }
}

void AAE::Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const {
  for (unsigned int b = 0; b < blocks; ++b) EncryptBlock(in + 16 * b, out + 16 * b);
}

void AAE::Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) const {
  for (unsigned int b = 0; b < blocks; ++b) DecryptBlock(in + 16 * b, out + 16 * b);
}

void AAE::CBC_Encrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) {
  for (unsigned int b = 0; b < blocks; ++b) {
    unsigned char mixed[16];
    XorBlock(mixed, in + 16 * b, vector_);
    EncryptBlock(mixed, out + 16 * b);
    std::memcpy(vector_, out + 16 * b, 16);
  }
}

void AAE::CBC_Decrypt(const unsigned char* in, unsigned char* out, unsigned int blocks) {
  for (unsigned int b = 0; b < blocks; ++b) {
    // Keep the cipher block before out (which may be in) is overwritten.
    unsigned char cipher[16], plain[16];
    std::memcpy(cipher, in + 16 * b, 16);
    DecryptBlock(cipher, plain);
    XorBlock(out + 16 * b, plain, vector_);
    std::memcpy(vector_, cipher, 16);
  }
}
