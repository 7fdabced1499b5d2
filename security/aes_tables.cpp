#include "security/aes_tables.h"

#include "security/byte_order.h"

namespace pdfcodecs::security::aes {
namespace {

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (FIPS-197 4.2.1).
constexpr std::uint8_t Xtime(std::uint8_t b) {
  return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1b : 0));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t product = 0;
  for (; b; b >>= 1, a = Xtime(a))
    if (b & 1) product ^= a;
  return product;
}

constexpr std::uint8_t Rotl8(std::uint8_t b, int n) { return static_cast<std::uint8_t>((b << n) | (b >> (8 - n))); }

constexpr std::uint32_t Column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
  return (std::uint32_t{r0} << 24) | (std::uint32_t{r1} << 16) | (std::uint32_t{r2} << 8) | r3;
}

constexpr Tables Build() {
  // Powers and logarithms of the generator 3 give the multiplicative inverse
  // cheaply: x^-1 = 3^(255 - log x); 0 maps to 0 (FIPS-197 5.1.1).
  std::uint8_t power[255] = {}, log[256] = {};
  std::uint8_t p = 1;
  for (int k = 0; k < 255; ++k) {
    power[k] = p;
    log[p] = static_cast<std::uint8_t>(k);
    p = Multiply(p, 3);
  }
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t inv = x == 0 ? 0 : power[(255 - log[x]) % 255];
    // The affine transformation with the constant 0x63.
    const std::uint8_t s = static_cast<std::uint8_t>(inv ^ Rotl8(inv, 1) ^ Rotl8(inv, 2) ^ Rotl8(inv, 3) ^
                                                     Rotl8(inv, 4) ^ 0x63);
    t.sbox[x] = s;
    t.inverse_sbox[s] = static_cast<std::uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    // MixColumns matrix column (2 1 1 3), InvMixColumns column (e 9 d b).
    const std::uint8_t s = t.sbox[x], v = t.inverse_sbox[x];
    t.forward[0][x] = Column(Multiply(s, 2), s, s, Multiply(s, 3));
    t.inverse[0][x] = Column(Multiply(v, 0x0e), Multiply(v, 0x09), Multiply(v, 0x0d), Multiply(v, 0x0b));
    for (int k = 1; k < 4; ++k) {
      t.forward[k][x] = Rotr32(t.forward[0][x], 8 * k);
      t.inverse[k][x] = Rotr32(t.inverse[0][x], 8 * k);
    }
  }
  std::uint8_t rc = 1;
  for (int k = 0; k < 10; ++k, rc = Xtime(rc)) t.round_constants[k] = std::uint32_t{rc} << 24;
  return t;
}

}  // namespace

constinit const Tables kTables = Build();

}  // namespace pdfcodecs::security::aes
