// SHA-512 and SHA-384 (FIPS 180-4), used inside the library by the
// revision 6 password hash; not exported. Same shape as SHA256: Init,
// Update in pieces, Finish.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfcodecs::security {

// The 128-byte-block engine both share; they differ only in their initial
// values and in how much of the final state they write.
class Sha512Engine {
 public:
  Sha512Engine(const Sha512Engine&) = default;
  Sha512Engine& operator=(const Sha512Engine&) = default;
  ~Sha512Engine();  // clears the state
  void Update(const void* data, unsigned int len);

 protected:
  Sha512Engine() = default;
  void Start(const std::uint64_t (&initial)[8]);
  // Pads, compresses and writes the first size bytes of the state big-endian.
  void FinishTo(unsigned char* digest, unsigned int size);

 private:
  void Compress(const unsigned char* blocks, std::size_t count);

  std::uint64_t byte_count_;   // bytes fed so far
  std::uint64_t state_[8];     // H0 to H7
  unsigned char buffer_[128];  // the current, incomplete block
};

class SHA512 : public Sha512Engine {
 public:
  static constexpr unsigned int kDigestSize = 64;
  SHA512() { Init(); }
  void Init();
  // Writes the 64-byte digest. Give Init before the next message.
  void Finish(unsigned char* digest) { FinishTo(digest, kDigestSize); }
};

class SHA384 : public Sha512Engine {
 public:
  static constexpr unsigned int kDigestSize = 48;
  SHA384() { Init(); }
  void Init();
  // Writes the 48-byte digest. Give Init before the next message.
  void Finish(unsigned char* digest) { FinishTo(digest, kDigestSize); }
};

}  // namespace pdfcodecs::security
