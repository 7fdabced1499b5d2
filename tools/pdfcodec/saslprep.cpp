/*
 * Runs ICU's RFC 4013 StringPrep profile over a UTF-8 string: convert to UTF-16, prepare, convert
 * back, with any ICU failure along the way returned as an empty result.
 */
#include "saslprep.h"

#include <unicode/usprep.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

namespace pdfcodec {
namespace {

struct ProfileCloser {
  void operator()(UStringPrepProfile* p) const { usprep_close(p); }
};

}  // namespace

std::optional<std::string> SaslPrep(const std::string& utf8, bool stored) {
  UErrorCode status = U_ZERO_ERROR;
  // Opened on every call; the unique_ptr closes it on each return path.
  std::unique_ptr<UStringPrepProfile, ProfileCloser> profile(usprep_openByType(USPREP_RFC4013_SASLPREP, &status));
  if (U_FAILURE(status)) return std::nullopt;

  // UTF-8 to UTF-16, prepare, and back; every step refuses what it cannot map.
  const auto length = static_cast<int32_t>(utf8.size());
  // UTF-8 never gives more UTF-16 units than it has bytes; the extra unit leaves room for a
  // terminator.
  std::vector<UChar> wide(utf8.size() + 1);
  int32_t wide_length = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, utf8.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;

  // NFKC and the mappings can lengthen the text a few times over at most.
  std::vector<UChar> prepared(4 * static_cast<std::size_t>(wide_length) + 16);
  UParseError where;
  // stored selects USPREP_DEFAULT, which refuses unassigned code points; otherwise they are
  // allowed.
  const int32_t prepared_length =
      usprep_prepare(profile.get(), wide.data(), wide_length, prepared.data(), static_cast<int32_t>(prepared.size()),
                     stored ? USPREP_DEFAULT : USPREP_ALLOW_UNASSIGNED, &where, &status);
  if (U_FAILURE(status)) return std::nullopt;

  // Each UTF-16 unit becomes at most three UTF-8 bytes, so four per unit is enough.
  std::string out(4 * static_cast<std::size_t>(prepared_length) + 4, '\0');
  int32_t out_length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, prepared.data(), prepared_length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace pdfcodec
