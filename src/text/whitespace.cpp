/*
 * Trims and collapses white space by code point, with both functions sharing one test for what
 * counts as blank.
 */
#include "text/whitespace.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace parlino {

namespace {

bool isTrimmable(UChar32 c) {
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  // Category Z takes in the no-break space U+00A0 but not the zero-width space U+200B.
  return (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

}  // namespace

std::string trimmed(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(text.data(), next, length, c);
    // Ill-formed bytes (c below 0) count as text, so trimming stops at them.
    if (c < 0 || !isTrimmable(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(text.data(), 0, previous, c);
    if (c < 0 || !isTrimmable(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::string collapsedWhitespace(std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  int32_t at = 0;
  while (at < length) {
    const int32_t start = at;
    UChar32 c;
    U8_NEXT(text.data(), at, length, c);
    if (c >= 0 && isTrimmable(c)) {
      // A run is only remembered here and written before the next text, so blanks at either end
      // vanish: " a  b " gives "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out.append(text.data() + start, static_cast<size_t>(at - start));
  }
  return out;
}

}  // namespace parlino
