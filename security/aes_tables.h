// The constant tables of AES (FIPS-197), built once at compile time and
// shared read-only by every AAE object.
#pragma once

#include <cstdint>

namespace pdfcodecs::security::aes {

struct Tables {
  std::uint8_t sbox[256];          // SubBytes, FIPS-197 figure 7
  std::uint8_t inverse_sbox[256];  // InvSubBytes, FIPS-197 figure 14
  // Forward round tables: SubBytes and MixColumns of one byte as a column
  // word (top byte = row 0); table k is table 0 rotated right by 8k bits.
  std::uint32_t forward[4][256];
  // Inverse round tables: InvSubBytes and InvMixColumns, laid out the same way.
  std::uint32_t inverse[4][256];
  // Round constants of the key expansion (FIPS-197 5.2), in the top byte.
  std::uint32_t round_constants[10];
};

extern const Tables kTables;

}  // namespace pdfcodecs::security::aes
