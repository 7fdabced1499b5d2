/*
 * Checks a password against a revision 5 or 6 AES security record by pointing the record at the
 * password text and calling the matching checker.
 */
#include "aes_password_check.h"

#include <optional>

#include "pdfcodecs/security/pdf_security_r6.h"
#include "saslprep.h"

namespace pdfcodec {

std::uint32_t CheckAesPassword(int revision, const std::string& password, PDF_CheckPasswordV5& record) {
  auto run = [&](const std::string& text) {
    record.password = text.data();
    record.passwordLen = static_cast<std::uint32_t>(text.size());
    return revision == 6 ? PDF_CheckPassword_V6(record) : PDF_CheckPassword_V5(record);
  };
  // Revision 6 tries the SaslPrep form first and falls back to the raw text if preparation fails.
  const auto prepared = revision == 6 ? SaslPrep(password, false) : std::optional<std::string>(password);
  std::uint32_t match = run(prepared.value_or(password));
  // When the prepared form returns 0 and differs from the raw text, the raw password is tried as
  // well.
  if (match == 0 && prepared && *prepared != password) match = run(password);
  record.password = nullptr;  // the prepared text is gone with this call
  record.passwordLen = 0;
  return match;
}

}  // namespace pdfcodec
