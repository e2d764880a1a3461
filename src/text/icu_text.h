#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace parlino {

// UTF-8 in and out of ICU's UTF-16 strings; ill-formed bytes become U+FFFD.
inline icu::UnicodeString toIcu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string fromIcu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace parlino
