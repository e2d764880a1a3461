/*
 * Compares two UTF-8 texts through ICU's canonical decomposition (NFD) of each.
 */
#include "text/canonical.h"

#include <unicode/normalizer2.h>

#include "text/icu_text.h"

namespace parlino {

bool canonicallyEqual(std::string_view a, std::string_view b) {
  // Identical bytes need no ICU, so they match even when the normalizer cannot be loaded.
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString left = nfd->normalize(toIcu(a), status);
  const icu::UnicodeString right = nfd->normalize(toIcu(b), status);
  return U_SUCCESS(status) && left == right;
}

}  // namespace parlino
