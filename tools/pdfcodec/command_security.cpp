// pdfcodec security check|generate: the PDF standard security handler on
// values taken from an encryption dictionary, revisions 2 to 6.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aes_password_check.h"
#include "hex_text.h"
#include "invocation.h"
#include "pdfcodecs/security/pdf_security_r2_r4.h"
#include "pdfcodecs/security/pdf_security_r5.h"
#include "pdfcodecs/security/pdf_security_r6.h"
#include "saslprep.h"

namespace pdfcodec {
namespace {

const char kSecurityHelp[] =
    "usage: pdfcodec security check --R N --Length BITS --P N [--ID HEX] --O HEX --U HEX\n"
    "                [--OE HEX --UE HEX --Perms HEX] [--EncryptMetadata true|false]\n"
    "                [--mode 0|1|2] --password TEXT | --password-file FILE\n"
    "       pdfcodec security generate --R N --Length BITS --P N [--ID HEX]\n"
    "                --owner TEXT --user TEXT [--EncryptMetadata true|false]\n"
    "Each password may instead come from the first line of --password-file,\n"
    "--owner-file or --user-file FILE ('-' = standard input), which keeps it out\n"
    "of the process list.\n"
    "check prints 'match: owner|user|both|none', the file key and, when an owner\n"
    "password of revision 2 to 4 matched, the user password; it exits 1 on none.\n"
    "generate prints O, U (revisions 5 and 6 also OE, UE, Perms) and the file key.\n"
    "R is 2 to 6; Length is 40 to 128 bits in steps of 8 (256 for R 5 and 6);\n"
    "mode 1 tests the password as user password only, 2 as owner password only.\n"
    "From R 3 on only the first 16 bytes of U count, so a U of 16 to 32 bytes is\n"
    "taken (the rest padded); R 2 needs all 32.\n"
    "R 6 passwords are UTF-8 and prepared with SASLprep (RFC 4013: NFKC and its\n"
    "mappings); check also tries the bytes as given when the prepared ones do\n"
    "not match, generate refuses a password SASLprep rejects.\n";

// The values both subcommands share.
struct Dictionary {
  // Revision, 2 to 6 as ReadDictionary allows.
  std::uint32_t R;
  // Key length in bytes, --Length / 8: 40 bits give 5, 128 give 16, 256 give 32.
  unsigned int key_bytes;
  // The permission flags as their unsigned 32-bit pattern.
  std::uint32_t P;
  // 1 or 0, from --EncryptMetadata, default 1.
  int encrypt_metadata;
  // The document identifier's bytes; empty when --ID is absent.
  std::vector<unsigned char> id;
};

// Returns the text of --KEY, or throws a UsageError naming the missing option.
std::string Required(const Invocation& inv, const std::string& key) {
  auto text = inv.Text(key);
  if (!text) throw UsageError("security needs --" + key);
  return *text;
}

// A password from --KEY TEXT or, so that it need not appear in the process
// list, from the first line of --KEY-file FILE ("-" = standard input).
std::string Secret(const Invocation& inv, const std::string& key) {
  auto file = inv.Text(key + "-file");
  if (!file) return Required(inv, key);
  // Giving both forms is refused even when they would agree.
  if (inv.Has(key)) throw UsageError("give --" + key + " or --" + key + "-file, not both");
  std::FILE* in = *file == "-" ? stdin : std::fopen(file->c_str(), "rb");
  if (!in) throw UsageError("cannot open " + *file);
  std::string line;
  // Only the first line counts: reading stops at the first newline or at end of file, so an empty
  // file yields an empty password.
  for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line.push_back(static_cast<char>(c));
  // Standard input is left open.
  if (in != stdin) std::fclose(in);
  // A trailing carriage return is dropped, so a file with CRLF line ends gives the same password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

Dictionary ReadDictionary(const Invocation& inv) {
  Dictionary d;
  if (!inv.Has("R")) throw UsageError("security needs --R");
  // Has is checked first because the dereference needs a value; Integer limits the revision to
  // 2..6.
  d.R = static_cast<std::uint32_t>(*inv.Integer("R", 2, 6));
  if (!inv.Has("Length")) throw UsageError("security needs --Length");
  const std::int64_t bits = *inv.Integer("Length", 40, 256);
  // Integer already limits Length to 40..256. Here R 5 and 6 need exactly 256, and lower revisions
  // need at most 128 in multiples of 8, so both 44 and 256 with R 4 are refused.
  if (d.R >= 5 ? bits != 256 : (bits > 128 || bits % 8 != 0))
    throw UsageError(d.R >= 5 ? "--Length is 256 for R 5 and 6" : "--Length takes 40 to 128 bits in steps of 8");
  d.key_bytes = static_cast<unsigned int>(bits / 8);
  if (!inv.Has("P")) throw UsageError("security needs --P");
  // P is a 32-bit field: -4 and 4294967292 are the same flags.
  d.P = static_cast<std::uint32_t>(*inv.Integer("P", INT32_MIN, UINT32_MAX));
  // An absent EncryptMetadata counts as true.
  d.encrypt_metadata = inv.Boolean("EncryptMetadata").value_or(true) ? 1 : 0;
  // A document without an identifier hashes none.
  d.id = ParseHex(inv.Text("ID").value_or(""), "ID");
  return d;
}

// A hex value of size bytes: longer ones are cut (some writers pad), shorter
// ones down to least bytes padded with zeros.
std::vector<unsigned char> HexField(const Invocation& inv, const std::string& key, std::size_t size,
                                    std::size_t least = 0) {
  // least 0 means the exact size is required. For U with R 3 (size 32, least 16), a 16-byte value
  // gets 16 zero bytes appended, a 40-byte value is cut to 32, and 10 bytes are refused with
  // "needs at least 16 bytes".
  least = least ? least : size;
  auto bytes = ParseHex(Required(inv, key), key);
  if (bytes.size() < least)
    throw UsageError("--" + key + " needs " + (least == size ? "" : "at least ") + std::to_string(least) + " bytes");
  bytes.resize(size);
  return bytes;
}

// A revision 6 password as the standard wants it prepared; nothing when
// SASLprep refuses it.
std::optional<std::string> Prepared(const Dictionary& d, const std::string& password, bool stored) {
  // Revisions 2 to 5 use the password bytes unchanged; stored is passed on to SaslPrep.
  if (d.R != 6) return password;
  return SaslPrep(password, stored);
}

void PrintField(const char* name, const unsigned char* data, std::size_t size) {
  std::printf("%s: %s\n", name, HexText(data, size).c_str());
}

// mode is 0..2 and defaults to 0. Revisions 5 and 6 go through CheckAesPassword, and lower
// revisions call PDF_CheckPassword directly. The exit status is 1 exactly when nothing matched.
int Check(const Invocation& inv) {
  inv.CheckOptions({"R", "Length", "P", "ID", "O", "U", "OE", "UE", "Perms", "EncryptMetadata", "mode", "password",
                    "password-file"});
  const Dictionary d = ReadDictionary(inv);
  const std::uint32_t mode = static_cast<std::uint32_t>(inv.Integer("mode", 0, 2).value_or(0));
  const std::string password = Secret(inv, "password");
  // Indexed with match & 3, so any returned value picks one of the four words.
  static const char* const kMatch[] = {"none", "user", "owner", "both"};

  if (d.R >= 5) {
    // Exact sizes: 48 bytes for O and U, 32 for OE and UE, 16 for Perms; longer values are cut,
    // shorter ones refused.
    const auto O = HexField(inv, "O", 48), U = HexField(inv, "U", 48), OE = HexField(inv, "OE", 32),
               UE = HexField(inv, "UE", 32), Perms = HexField(inv, "Perms", 16);
    // The password pointer and length start empty for CheckAesPassword to fill; fileKey receives
    // the key.
    PDF_CheckPasswordV5 record{nullptr, 0, O.data(), U.data(), OE.data(), UE.data(), Perms.data(), d.P,
                               d.encrypt_metadata, mode, {}};
    const std::uint32_t match = CheckAesPassword(d.R, password, record);
    std::printf("match: %s\n", kMatch[match & 3]);
    if (match != 0) PrintField("key", record.fileKey, sizeof record.fileKey);
    return match != 0 ? 0 : 1;
  }

  // These fields belong to revisions 5 and 6 only, so lower revisions refuse them instead of
  // ignoring them.
  if (inv.Has("OE") || inv.Has("UE") || inv.Has("Perms")) throw UsageError("--OE, --UE and --Perms need R 5 or 6");
  // From revision 3 on only U's first 16 bytes are compared; real files
  // carry a U of just those.
  const auto O = HexField(inv, "O", 32), U = HexField(inv, "U", 32, d.R >= 3 ? 16 : 32);
  // Room for the largest key, 128 bits; only key_bytes of it are printed.
  unsigned char key[16] = {};
  char user_password[32];
  // Starts at the buffer's capacity and is passed by pointer; the user password is printed with
  // the length this holds after the call.
  unsigned int user_length = sizeof user_password;
  const std::uint32_t match = PDF_CheckPassword(
      password.data(), static_cast<unsigned int>(password.size()), O.data(), 32, U.data(), 32, d.P, d.id.data(),
      static_cast<unsigned int>(d.id.size()), d.R, key, d.key_bytes, mode, d.encrypt_metadata, user_password,
      &user_length);
  std::printf("match: %s\n", kMatch[match & 3]);
  if (match == 0) return 1;
  PrintField("key", key, d.key_bytes);
  // The user password is printed only when the owner password alone matched (2), not when both did
  // (3).
  if (match == 2) std::printf("user-password: %.*s\n", static_cast<int>(user_length), user_password);
  return 0;
}

// Both passwords are read and, for revision 6, prepared with SaslPrep before anything is
// generated; when both are refused, the message names the owner password.
int Generate(const Invocation& inv) {
  inv.CheckOptions({"R", "Length", "P", "ID", "owner", "user", "owner-file", "user-file", "EncryptMetadata"});
  const Dictionary d = ReadDictionary(inv);
  const auto owner_prepared = Prepared(d, Secret(inv, "owner"), true);
  const auto user_prepared = Prepared(d, Secret(inv, "user"), true);
  if (!owner_prepared || !user_prepared)
    throw UsageError(std::string("SASLprep refuses the ") + (owner_prepared ? "user" : "owner") +
                     " password (not UTF-8, or a prohibited character)");
  const std::string &owner = *owner_prepared, &user = *user_prepared;

  if (d.R >= 5) {
    // Fixed sizes of the revision 5 and 6 fields: O and U 48 bytes, OE and UE 32, Perms 16.
    unsigned char O[48], U[48], OE[32], UE[32], Perms[16];
    PDF_GenerateEncryptParamsV5 record{owner.data(), static_cast<std::uint32_t>(owner.size()),
                                       user.data(),  static_cast<std::uint32_t>(user.size()),
                                       d.P,          d.encrypt_metadata,
                                       O,            U,
                                       OE,           UE,
                                       Perms,        {}};
    // Revisions 6 and 5 share the record but use separate generators.
    if (d.R == 6) PDF_GenerateEncryptParams_V6(record);
    else PDF_GenerateEncryptParams_V5(record);
    PrintField("O", O, sizeof O);
    PrintField("U", U, sizeof U);
    PrintField("OE", OE, sizeof OE);
    PrintField("UE", UE, sizeof UE);
    PrintField("Perms", Perms, sizeof Perms);
    PrintField("key", record.fileKey, sizeof record.fileKey);
    return 0;
  }

  // key has room for 16 bytes, the most Length allows below revision 5; only key_bytes of it are
  // printed.
  unsigned char O[32], U[32], key[16];
  PDF_GenerateEncryptParams(owner.data(), static_cast<unsigned int>(owner.size()), user.data(),
                            static_cast<unsigned int>(user.size()), O, U, d.P, d.id.data(),
                            static_cast<unsigned int>(d.id.size()), d.R, key, d.key_bytes, d.encrypt_metadata);
  PrintField("O", O, sizeof O);
  PrintField("U", U, sizeof U);
  PrintField("key", key, d.key_bytes);
  return 0;
}

}  // namespace

// --help is answered first; otherwise exactly one argument, check or generate, is accepted.
int RunSecurity(const Invocation& inv) {
  if (inv.help) {
    std::fputs(kSecurityHelp, stdout);
    return 0;
  }
  if (inv.arguments.size() != 1) throw UsageError("security takes check or generate");
  if (inv.arguments[0] == "check") return Check(inv);
  if (inv.arguments[0] == "generate") return Generate(inv);
  throw UsageError("security takes check or generate, not " + inv.arguments[0]);
}

}  // namespace pdfcodec
