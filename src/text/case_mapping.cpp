/*
 * Upper-cases UTF-8 through ICU under the root locale, whatever the system's language.
 */
#include "text/case_mapping.h"

#include <unicode/locid.h>

#include "text/icu_text.h"

namespace parlino {

std::string upperCased(std::string_view text) {
  return fromIcu(toIcu(text).toUpper(icu::Locale::getRoot()));
}

}  // namespace parlino
