/*
 * CheckFileKey reads the standard handler's encryption dictionary and runs the library's password
 * check on its values. Revisions 5 and 6 go through CheckAesPassword, and revisions 2 to 4 through
 * PDF_CheckPassword. The file key that check derives is compared with the one qpdf found on
 * opening. DescribeKeyCheck turns the result into one line, or gives the note when nothing could
 * be checked. Bytes pads each string so the checks can read their fixed lengths.
 */
#include "pdf_key_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "aes_password_check.h"
#include "pdfcodecs/security/pdf_security_r2_r4.h"

namespace pdfcodec {
namespace {

// A value that is not a string gives size zero bytes; a longer string is kept whole, never cut.
std::vector<unsigned char> Bytes(QPDFObjectHandle value, std::size_t size) {
  std::vector<unsigned char> bytes;
  if (value.isString()) {
    const std::string text = value.getStringValue();
    bytes.assign(text.begin(), text.end());
  }
  bytes.resize(std::max(bytes.size(), size), 0);
  return bytes;
}

// Key length in bytes for revisions 2 to 4: 5 for V 1, /Length for V 2 and
// 3, the standard crypt filter's /Length for V 4 (bits, though some
// writers give bytes).
unsigned int KeyBytes(QPDFObjectHandle encrypt, int V) {
  if (V < 2) return 5;
  QPDFObjectHandle length = encrypt.getKey("/Length");
  if (V >= 4) {
    QPDFObjectHandle filters = encrypt.getKey("/CF");
    QPDFObjectHandle name = encrypt.getKey("/StmF");
    QPDFObjectHandle filter = filters.isDictionary() && name.isName() ? filters.getKey(name.getName()) : filters;
    if (filter.isDictionary() && filter.getKey("/Length").isInteger()) length = filter.getKey("/Length");
    else if (!length.isInteger()) return 16;
  }
  long long value = length.isInteger() ? length.getIntValue() : 40;
  // Values from 5 to 16 are taken as bytes, others as bits. 128 gives 16, 40 gives 5, 256 clamps
  // to 16 and 3 clamps to 5.
  if (value <= 16 && value >= 5) return static_cast<unsigned int>(value);
  return static_cast<unsigned int>(std::clamp(value / 8, 5LL, 16LL));
}

const char* MatchName(std::uint32_t match) {
  // The two low bits of the check's result index this table: 1 user, 2 owner, 3 both.
  static const char* const kNames[] = {"none", "user", "owner", "both"};
  return kNames[match & 3];
}

}  // namespace

KeyCheck CheckFileKey(QPDF& pdf, const std::string& password) {
  KeyCheck check;
  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle encrypt = trailer.getKey("/Encrypt");
  // V and R stay 0 here, so the description shows neither.
  if (!encrypt.isDictionary() || !encrypt.getKey("/Filter").isNameAndEquals("/Standard")) {
    check.note = "not the standard security handler";
    return check;
  }
  auto integer = [&](const char* key, long long fallback) {
    QPDFObjectHandle value = encrypt.getKey(key);
    return value.isInteger() ? value.getIntValue() : fallback;
  };
  check.V = static_cast<int>(integer("/V", 0));
  check.R = static_cast<int>(integer("/R", 0));
  // A negative /P such as -4 keeps its bit pattern, 0xFFFFFFFC.
  const auto P = static_cast<std::uint32_t>(integer("/P", 0));
  QPDFObjectHandle metadata = encrypt.getKey("/EncryptMetadata");
  // Only an explicit false turns metadata encryption off; a missing or non-boolean entry counts as
  // true.
  const int encrypt_metadata = metadata.isBool() && !metadata.getBoolValue() ? 0 : 1;
  const std::string qpdf_key = pdf.getEncryptionKey();
  std::vector<unsigned char> key;
  std::uint32_t match = 0;

  if (check.R >= 5 && check.R <= 6) {
    check.key_bits = 256;
    const auto O = Bytes(encrypt.getKey("/O"), 48), U = Bytes(encrypt.getKey("/U"), 48),
               OE = Bytes(encrypt.getKey("/OE"), 32), UE = Bytes(encrypt.getKey("/UE"), 32),
               Perms = Bytes(encrypt.getKey("/Perms"), 16);
    PDF_CheckPasswordV5 record{nullptr, 0, O.data(), U.data(), OE.data(), UE.data(), Perms.data(), P,
                               encrypt_metadata, 0, {}};
    match = CheckAesPassword(check.R, password, record);
    key.assign(record.fileKey, record.fileKey + sizeof record.fileKey);
  } else if (check.R >= 2 && check.R <= 4) {
    const unsigned int key_bytes = KeyBytes(encrypt, check.V);
    check.key_bits = static_cast<int>(key_bytes * 8);
    const auto O = Bytes(encrypt.getKey("/O"), 32), U = Bytes(encrypt.getKey("/U"), 32);
    QPDFObjectHandle ids = trailer.getKey("/ID");
    std::vector<unsigned char> id;
    // Only the first /ID element is used; without one, the check gets an empty identifier.
    if (ids.isArray() && ids.getArrayNItems() > 0) id = Bytes(ids.getArrayItem(0), 0);
    key.assign(16, 0);
    match = PDF_CheckPassword(password.data(), static_cast<unsigned int>(password.size()), O.data(), 32, U.data(), 32,
                              P, id.data(), static_cast<unsigned int>(id.size()), static_cast<std::uint32_t>(check.R),
                              key.data(), key_bytes, 0, encrypt_metadata, nullptr, nullptr);
    // The check writes into a 16-byte buffer, which is then cut to the key length so it compares
    // with qpdf's key byte for byte.
    key.resize(key_bytes);
  } else {
    check.note = "revision " + std::to_string(check.R) + " is not one the library handles";
    return check;
  }
  check.match = MatchName(match);
  // A refused password never counts as equal, even if both keys happened to match.
  check.equal = match != 0 && std::string(key.begin(), key.end()) == qpdf_key;
  return check;
}

std::string DescribeKeyCheck(const KeyCheck& check) {
  std::string text = "security: standard handler";
  if (check.R) text += " V " + std::to_string(check.V) + " R " + std::to_string(check.R);
  if (check.key_bits) text += ", " + std::to_string(check.key_bits) + "-bit key";
  if (!check.note.empty()) return text + "; " + check.note;
  text += "; password: " + check.match + "; key check: ";
  // "DIFFERENT" means our check accepted the password but derived a key other than qpdf's.
  text += check.equal ? "equal" : check.match == "none" ? "our check refuses the password" : "DIFFERENT";
  return text;
}

}  // namespace pdfcodec
