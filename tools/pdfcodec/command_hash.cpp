// pdfcodec hash md5|sha1|sha256 [INPUT]: the digest of a file or of standard
// input, read in blocks so that input of any size works.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "hex_text.h"
#include "invocation.h"
#include "pdfcodecs/security/md5.h"
#include "pdfcodecs/security/sha1.h"
#include "security/sha256.h"

namespace pdfcodec {
namespace {

const char kHashHelp[] =
    "usage: pdfcodec hash md5|sha1|sha256 [INPUT]\n"
    "Prints the lower-case hex digest of INPUT (default: standard input).\n";

// One shape for the three digests: feed, then finish into digest.
struct Digest {
  // Virtual so that destroying the std::unique_ptr<Digest> that MakeDigest returns runs the
  // concrete digest's destructor.
  virtual ~Digest() = default;
  virtual void Update(const unsigned char* data, std::size_t size) = 0;
  virtual std::string Finish() = 0;
};

struct Md5Digest : Digest {
  AAD hash;
  void Update(const unsigned char* data, std::size_t size) override {
    // Sizes never exceed the 65536-byte read block, so the narrowing cast loses nothing; the same
    // holds in the other two digests.
    hash.Update(data, static_cast<unsigned int>(size));
  }
  std::string Finish() override { return HexText(hash.Get(), AAD::GetHashSize()); }
};

struct Sha1Digest : Digest {
  SHA1 hash;
  void Update(const unsigned char* data, std::size_t size) override {
    hash.Update(data, static_cast<std::uint32_t>(size));
  }
  std::string Finish() override {
    // A SHA-1 digest is 20 bytes.
    unsigned char digest[20];
    hash.Finish(digest);
    return HexText(digest, sizeof digest);
  }
};

struct Sha256Digest : Digest {
  pdfcodecs::security::SHA256 hash;
  void Update(const unsigned char* data, std::size_t size) override {
    hash.Update(data, static_cast<unsigned int>(size));
  }
  std::string Finish() override {
    unsigned char digest[pdfcodecs::security::SHA256::kDigestSize];
    hash.Finish(digest);
    return HexText(digest, sizeof digest);
  }
};

// Names must match exactly and in lower case; anything else is a UsageError.
std::unique_ptr<Digest> MakeDigest(const std::string& name) {
  if (name == "md5") return std::make_unique<Md5Digest>();
  if (name == "sha1") return std::make_unique<Sha1Digest>();
  if (name == "sha256") return std::make_unique<Sha256Digest>();
  throw UsageError("hash takes md5, sha1 or sha256, not " + name);
}

}  // namespace

// arguments[0] is the algorithm and the optional arguments[1] the input; no options are accepted,
// and the digest is printed only after the whole input has been read without error.
int RunHash(const Invocation& inv) {
  if (inv.help) {
    std::fputs(kHashHelp, stdout);
    return 0;
  }
  inv.CheckOptions({});
  if (inv.arguments.empty()) throw UsageError("hash needs md5, sha1 or sha256");
  if (inv.arguments.size() > 2) throw UsageError("too many arguments for hash");
  auto digest = MakeDigest(inv.arguments[0]);
  const std::string path = inv.arguments.size() > 1 ? inv.arguments[1] : "-";

  // '-' and an absent INPUT both mean standard input, which is read but never closed.
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  unsigned char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) digest->Update(block, got);
  // fread returning 0 ends the loop both at end of file and on a read error; ferror tells the two
  // apart, and the file is closed before the error is thrown.
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) throw std::runtime_error("cannot read " + path);
  std::printf("%s\n", digest->Finish().c_str());
  return 0;
}

}  // namespace pdfcodec
