#include "text/folded.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "text/icu_text.h"

namespace parlino {

std::string foldedForComparison(std::string_view text) {
  icu::UnicodeString folded = toIcu(text);
  // Folding can split a precomposed letter (İ) into a letter and a mark,
  // so the canonical form is taken afterwards.
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return fromIcu(folded);
  const icu::UnicodeString composed = nfc->normalize(folded, status);
  return U_SUCCESS(status) ? fromIcu(composed) : fromIcu(folded);
}

}  // namespace parlino
