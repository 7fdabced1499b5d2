// The AES-256 revision 6 security handler: our entries against qpdf's in
// both directions (qpdf writes R6 files; we check them, and qpdf opens the
// entries we generate), plus the record rules it shares with revision 5.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "crypto_paths.h"
#include "hex.h"
#include "pdfcodecs/security/pdf_security_r6.h"

namespace {

using securitytest::FromHex;
using securitytest::ToHex;

// The entries of one R6 document and the check of a password against them.
struct Entries {
  std::vector<std::uint8_t> O, U, OE, UE, Perms;
  std::uint32_t P = 0xFFFFFFFC;
  int encryptMetadata = 1;

  std::uint32_t Check(std::string_view password, std::uint32_t mode, std::string* key = nullptr) const {
    PDF_CheckPasswordV5 record{password.data(), static_cast<std::uint32_t>(password.size()),
                               O.data(), U.data(), OE.data(), UE.data(), Perms.data(), P, encryptMetadata, mode, {}};
    const std::uint32_t r = PDF_CheckPassword_V6(record);
    if (key) *key = r ? ToHex(record.fileKey, 32) : "";
    return r;
  }
};

struct Generated {
  std::string owner, user;
  std::uint8_t O[48], U[48], OE[32], UE[32], Perms[16];
  PDF_GenerateEncryptParamsV5 gen{};

  Generated(std::string o, std::string u) : owner(std::move(o)), user(std::move(u)) {
    gen = {owner.data(), static_cast<std::uint32_t>(owner.size()), user.data(),
           static_cast<std::uint32_t>(user.size()), 0xFFFFFFFC, 1, O, U, OE, UE, Perms, {}};
    PDF_GenerateEncryptParams_V6(gen);
  }
  Generated(const Generated&) = delete;
  Entries AsEntries() const {
    return {{O, O + 48}, {U, U + 48}, {OE, OE + 32}, {UE, UE + 32}, {Perms, Perms + 16}, gen.P, gen.encryptMetadata};
  }
};

PDFCODECS_ON_BOTH_CRYPTO_PATHS(PdfSecurityV6Vector);

// Made by `qpdf --empty --encrypt us ow 256 -- e.pdf`; the key is the one
// `qpdf --show-encryption-key` printed for it.
TEST_P(PdfSecurityV6Vector, QpdfDocumentWithoutQpdf) {
  const Entries e{FromHex("1c756cbaa8fc185155b11fbbef8fe06bde26c02bb296190e1397fa960a7e04b340a8fc930cbb8c31fedf0b883e3103cd"),
                  FromHex("3058e70758101b26d6cc9915f0342153d877d95a9e51c80dc01f5010be5be70d7884523d2f9f96aaad8a6f2a5a87e062"),
                  FromHex("603644c22b2fb5a11cecad67caf4375639fe0891866869b111e44c1e811a8d90"),
                  FromHex("f0b73bb2cd794f281d6897f39289b535c0b0708300adb6b2269664b072688fe8"),
                  FromHex("417b09636ec707cb35058b6ca538f92b")};
  const char* key = "7b7e86a4cc5102d5e15140f2c85baf3116b94723cf0dd3be58168f7f1cea33d6";
  std::string found;
  EXPECT_EQ(e.Check("us", 0, &found), 1u);
  EXPECT_EQ(found, key);
  EXPECT_EQ(e.Check("ow", 0, &found), 2u);
  EXPECT_EQ(found, key);
  EXPECT_EQ(e.Check("ow", 1), 0u);
  EXPECT_EQ(e.Check("us", 2), 0u);
  EXPECT_EQ(e.Check("u", 0), 0u);
  EXPECT_EQ(e.Check("", 0), 0u);
}

TEST(PdfSecurityV6, GeneratedEntriesCheckWithTheirPasswordsOnly) {
  const Generated doc("owner6", "user6");
  const Entries e = doc.AsEntries();
  struct Case {
    const char* password;
    std::uint32_t mode, expected;
  };
  const Case cases[] = {{"owner6", 0, 2}, {"user6", 0, 1}, {"other", 0, 0}, {"owner6", 1, 0},
                        {"user6", 2, 0},  {"owner6", 2, 2}, {"user6", 1, 1}, {"", 0, 0}};
  for (const auto& c : cases) {
    std::string key;
    EXPECT_EQ(e.Check(c.password, c.mode, &key), c.expected) << c.password << " " << c.mode;
    if (c.expected) {
      EXPECT_EQ(key, ToHex(doc.gen.fileKey, 32));
    }
  }
  // The two revisions hash differently: an R6 document is no R5 document.
  PDF_CheckPasswordV5 as_v5{"user6", 5, doc.O, doc.U, doc.OE, doc.UE, doc.Perms, doc.gen.P, 1, 0, {}};
  EXPECT_EQ(PDF_CheckPassword_V5(as_v5), 0u);
}

TEST(PdfSecurityV6, EqualAndLongPasswords) {
  EXPECT_EQ(Generated("", "").AsEntries().Check("", 0), 3u);
  const std::string long_owner(200, 'o'), long_user(200, 'u');
  const Generated doc(long_owner, long_user);
  EXPECT_EQ(doc.gen.ownerPasswordLen, 127u);
  EXPECT_EQ(doc.gen.userPasswordLen, 127u);
  const Entries e = doc.AsEntries();
  EXPECT_EQ(e.Check(long_owner.substr(0, 127), 0), 2u);
  EXPECT_EQ(e.Check(long_user, 0), 1u);
  EXPECT_EQ(e.Check(long_user.substr(0, 126), 0), 0u);
}

TEST(PdfSecurityV6, PermsGuardsPAndUpdatePermsServesBothRevisions) {
  Generated doc("owner", "user");
  Entries e = doc.AsEntries();
  e.P = 0xFFFFF0C4;
  EXPECT_EQ(e.Check("user", 0), 0u);
  doc.gen.P = 0xFFFFF0C4;
  PDF_UpdatePerms_V5(doc.gen);
  e = doc.AsEntries();
  EXPECT_EQ(e.Check("user", 0), 1u);
  EXPECT_EQ(e.Check("owner", 0), 2u);
  e.encryptMetadata = 0;
  EXPECT_EQ(e.Check("owner", 0), 0u);
}

// ---- against qpdf ----

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct CommandResult {
  int status;
  std::string out;
};

CommandResult RunCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool HaveQpdf() { return RunCommand("command -v qpdf").status == 0; }

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The hex string of /name in the encryption dictionary of an unpacked file.
std::string HexEntry(const std::string& pdf, const std::string& name) {
  const std::string key = "/" + name + " <";
  const auto at = pdf.find(key);
  if (at == std::string::npos) return "";
  const auto start = at + key.size();
  const auto end = pdf.find('>', start);
  return end == std::string::npos ? "" : pdf.substr(start, end - start);
}

// The file key qpdf finds with a password, or "" when it accepts none.
std::string QpdfKey(const std::filesystem::path& file, const std::string& password) {
  const auto r = RunCommand("qpdf --show-encryption-key --show-encryption --password=" + Quote(password) + " " +
                     Quote(file.string()));
  const std::string label = "Encryption key = ";
  const auto at = r.out.find(label);
  if (r.status != 0 || at == std::string::npos) return "";
  const auto start = at + label.size();
  return r.out.substr(start, r.out.find('\n', start) - start);
}

class QpdfDirectory {
 public:
  QpdfDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pdfcodecs-r6-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~QpdfDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct PasswordPair {
  const char* what;
  std::string user, owner;
  std::string restrictions = "";  // qpdf options that change P
};

std::vector<PasswordPair> Pairs() {
  const std::string non_ascii = "p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC";  // pässwörd € 日本
  return {{"empty user", "", "owner"},
          {"1 and 31 bytes", "u", std::string(31, 'o')},
          {"31 and 127 bytes", std::string(31, 'u'), std::string(127, 'O')},
          {"127 and 200 bytes", std::string(127, 'v'), std::string(200, 'w')},
          {"200 bytes and UTF-8", std::string(200, 'x'), non_ascii},
          {"UTF-8 and 1 byte, restricted", non_ascii, "o", "--print=none --extract=n --modify=none"}};
}

TEST(PdfSecurityV6, QpdfFilesOpenWithBothPasswords) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed; skipping the cross-check with qpdf";
  QpdfDirectory dir;
  for (const auto& pair : Pairs()) {
    SCOPED_TRACE(pair.what);
    const auto file = dir.path() / "qpdf.pdf";
    // Both sides cut passwords to 127 bytes when checking, but qpdf 11
    // writes entries that open with nothing when given a longer one; so
    // qpdf writes with the cut passwords and we check with the whole ones.
    ASSERT_EQ(RunCommand("qpdf --empty --encrypt " + Quote(pair.user.substr(0, 127)) + " " +
                         Quote(pair.owner.substr(0, 127)) + " 256 " + pair.restrictions + " -- " +
                         Quote(file.string()))
                  .status,
              0);
    const std::string pdf = ReadText(file);
    // P as written (signed); the file identifier plays no part from
    // revision 5 on.
    const auto p_at = pdf.find("/P ");
    ASSERT_NE(p_at, std::string::npos);
    const auto P = static_cast<std::uint32_t>(std::stol(pdf.substr(p_at + 3, 12)));
    EXPECT_EQ(P == 0xFFFFFFFCu, pair.restrictions.empty()) << P;
    const Entries e{FromHex(HexEntry(pdf, "O")), FromHex(HexEntry(pdf, "U")), FromHex(HexEntry(pdf, "OE")),
                    FromHex(HexEntry(pdf, "UE")), FromHex(HexEntry(pdf, "Perms")), P};
    ASSERT_EQ(e.O.size(), 48u);
    ASSERT_EQ(e.U.size(), 48u);
    ASSERT_EQ(e.OE.size(), 32u);
    ASSERT_EQ(e.UE.size(), 32u);
    ASSERT_EQ(e.Perms.size(), 16u);
    const std::string key = QpdfKey(file, pair.user);
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(QpdfKey(file, pair.owner), key);

    std::string found;
    EXPECT_EQ(e.Check(pair.user, 1, &found), 1u);
    EXPECT_EQ(found, key);
    EXPECT_EQ(e.Check(pair.owner, 2, &found), 2u);
    EXPECT_EQ(found, key);
    EXPECT_EQ(e.Check("!" + pair.user, 0), 0u);
  }
}

// Our entries put into a qpdf file in place of its own: qpdf must accept
// both passwords and find our file key. The empty document has no strings
// or streams, so any file key decrypts it.
TEST(PdfSecurityV6, OurEntriesOpenInQpdf) {
  if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed; skipping the cross-check with qpdf";
  QpdfDirectory dir;
  for (const auto& pair : Pairs()) {
    SCOPED_TRACE(pair.what);
    const auto file = dir.path() / "ours.pdf";
    ASSERT_EQ(RunCommand("qpdf --empty --encrypt a b 256 -- " + Quote(file.string())).status, 0);
    std::string pdf = ReadText(file);
    const Generated doc(pair.owner, pair.user);
    const std::pair<const char*, std::string> entries[] = {{"O", ToHex(doc.O, 48)},
                                                           {"U", ToHex(doc.U, 48)},
                                                           {"OE", ToHex(doc.OE, 32)},
                                                           {"UE", ToHex(doc.UE, 32)},
                                                           {"Perms", ToHex(doc.Perms, 16)}};
    for (const auto& [name, hex] : entries) {
      // Same length, so the cross-reference offsets stay right.
      const std::string old = HexEntry(pdf, name);
      ASSERT_EQ(old.size(), hex.size()) << name;
      const auto at = pdf.find("<" + old + ">");
      ASSERT_NE(at, std::string::npos) << name;
      pdf.replace(at + 1, old.size(), hex);
    }
    std::ofstream(file, std::ios::binary) << pdf;
    const std::string key = ToHex(doc.gen.fileKey, 32);
    EXPECT_EQ(QpdfKey(file, pair.user), key);
    EXPECT_EQ(QpdfKey(file, pair.owner), key);
    EXPECT_EQ(QpdfKey(file, "!" + pair.user), "");
    EXPECT_EQ(RunCommand("qpdf --password=" + Quote(pair.owner) + " --decrypt " + Quote(file.string()) + " " +
                  Quote((dir.path() / "plain.pdf").string()))
                  .status,
              0);
  }
}

}  // namespace
