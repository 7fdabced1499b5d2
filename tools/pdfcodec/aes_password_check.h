// The password check of the AES-256 handler (revisions 5 and 6) as both
// `security check` and `pdf list` run it.
#pragma once

#include <cstdint>
#include <string>

#include "pdfcodecs/security/pdf_security_r5.h"

namespace pdfcodec {

// Runs the check on record, whose password fields are set here; the match
// value (0 none, 1 user, 2 owner, 3 both) and record.fileKey are the result.
// Revision 6 tries the password prepared with SASLprep first, then, when
// that matches nothing, the bytes as typed (writers that skip SASLprep).
std::uint32_t CheckAesPassword(int revision, const std::string& password, PDF_CheckPasswordV5& record);

}  // namespace pdfcodec
