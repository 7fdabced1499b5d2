// SASLprep (RFC 4013) of a UTF-8 password, the preparation revision 6 of
// the AES-256 security handler asks of writers and readers: mapping,
// NFKC normalisation, prohibited and bidirectional characters.
#pragma once

#include <optional>
#include <string>

namespace pdfcodec {

// The prepared password as UTF-8, or nothing when the text is not UTF-8 or
// SASLprep refuses it. stored: the rules for a new password (unassigned
// code points refused) rather than those for one being tested.
std::optional<std::string> SaslPrep(const std::string& utf8, bool stored);

}  // namespace pdfcodec
