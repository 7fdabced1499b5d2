// Password checks of both security handlers on arbitrary dictionary values:
// every field is an exactly sized copy, so any read past what the caller
// declared is caught by the sanitizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdfcodecs/security/pdf_security_r2_r4.h"
#include "pdfcodecs/security/pdf_security_r5.h"

namespace {

// Takes the next n bytes (fewer at the end) as a separately allocated copy.
std::vector<unsigned char> Take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  if (n > size) n = size;
  std::vector<unsigned char> piece(data, data + n);
  data += n;
  size -= n;
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint32_t R = data[0] % 8;
  const unsigned int key_len = data[1] % 24;  // beyond 16 too: only 16 are ever written
  const std::uint32_t mode = data[2] % 4;
  const std::size_t o_len = data[3] % 64, u_len = data[4] % 64, password_len = data[5] % 40;
  data += 6;
  size -= 6;
  const auto password = Take(data, size, password_len);
  const auto O = Take(data, size, o_len);
  const auto U = Take(data, size, u_len);
  const auto id = Take(data, size, 16);

  std::vector<unsigned char> key(key_len < 16 ? 16 : key_len);
  char user[32];
  unsigned int user_len = sizeof user;
  PDF_CheckPassword(reinterpret_cast<const char*>(password.data()), static_cast<unsigned int>(password.size()),
                    O.data(), static_cast<unsigned int>(O.size()), U.data(), static_cast<unsigned int>(U.size()),
                    0xFFFFFFFC, id.data(), static_cast<unsigned int>(id.size()), R, key.data(), key_len, mode, 1, user,
                    &user_len);

  // Revision 5 takes fixed-size fields; only whole ones are passed.
  auto o5 = Take(data, size, 48), u5 = Take(data, size, 48), oe = Take(data, size, 32), ue = Take(data, size, 32),
       perms = Take(data, size, 16);
  if (perms.size() < 16) return 0;
  PDF_CheckPasswordV5 record{reinterpret_cast<const char*>(password.data()),
                             static_cast<std::uint32_t>(password.size()),
                             o5.data(), u5.data(), oe.data(), ue.data(), perms.data(), 0xFFFFFFFC, 1, mode, {}};
  PDF_CheckPassword_V5(record);
  return 0;
}
