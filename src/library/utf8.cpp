/*
 * Checks and repairs UTF-8 through one shared walk, which hands the byte range and code point of
 * each step to a callback that decides whether to go on.
 */
#include "library/utf8.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace {

// ICU's U8_NEXT steps over one maximal ill-formed subpart at a time, which is
// the replacement practice Unicode recommends.
template <typename OnCodePoint>
void walk(std::string_view bytes, OnCodePoint&& onCodePoint) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int64_t>(bytes.size());
  int64_t i = 0;
  while (i < length) {
    const int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (!onCodePoint(start, i, c)) return;
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  bool valid = true;
  walk(bytes, [&](int64_t, int64_t, UChar32 c) {
    // ICU reports ill-formed bytes as a negative code point; returning false ends the walk there.
    valid = c >= 0;
    return valid;
  });
  return valid;
}

std::string sanitizeUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // A lone bad byte becomes three, so the 16 spare bytes absorb eight of them.
  out.reserve(bytes.size() + 16);
  walk(bytes, [&](int64_t start, int64_t end, UChar32 c) {
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + start, static_cast<size_t>(end - start));
    }
    return true;
  });
  return out;
}
