// SHA-256 (FIPS 180), used inside the library by the AES-256 password
// functions only; not exported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::security {

class SHA256 {
 public:
  static constexpr unsigned int kDigestSize = 32;

  SHA256() { Init(); }
  SHA256(const SHA256&) = default;
  SHA256& operator=(const SHA256&) = default;
  ~SHA256();  // clears the state
  void Init();
  void Update(const void* data, unsigned int len);
  // Pads, compresses and writes the 32-byte digest. Give Init before the
  // next message.
  void Finish(unsigned char* digest);

 private:
  // count 64-byte blocks, on the SHA extensions when the CPU has them.
  void Compress(const unsigned char* blocks, std::size_t count);
  void Transform(const unsigned char* block);

  std::uint64_t byte_count_;  // bytes fed so far
  std::uint32_t state_[8];    // H0 to H7
  unsigned char buffer_[64];  // the current, incomplete block
};

}  // namespace pdfcodecs::security
