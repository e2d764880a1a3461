/*
 * Decodes UTF-8 one step at a time with ICU. The repair, the validity check and the splitting all
 * loop over the same step function, so they agree on where an ill-formed sequence ends.
 */
#include "text/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace parlino {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int32_t nextCodePoint(std::string_view bytes, int64_t& i) {
  UChar32 c;
  // The macro reads the byte at `i` before any bounds check, so callers must keep `i` below the
  // size; it then moves at least one byte, which ends their loops.
  U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), i, static_cast<int64_t>(bytes.size()), c);
  return c;
}

std::optional<std::string> repairedUtf8(std::string_view bytes) {
  const auto length = static_cast<int64_t>(bytes.size());
  // Well-formed text, nearly all text, is only read.
  int64_t i = 0;
  int64_t firstBad = -1;
  while (i < length) {
    const int64_t from = i;
    if (nextCodePoint(bytes, i) < 0) {
      firstBad = from;
      break;
    }
  }
  if (firstBad < 0) return std::nullopt;

  std::string out(bytes.substr(0, static_cast<size_t>(firstBad)));
  out.reserve(bytes.size() + 16);
  // Starts again at the bad sequence itself, so it is replaced too: "a\xFF" keeps "a", then gains
  // U+FFFD.
  for (i = firstBad; i < length;) {
    const int64_t from = i;
    if (nextCodePoint(bytes, i) < 0) {
      out += kReplacement;
    } else {
      out.append(bytes.data() + from, static_cast<size_t>(i - from));
    }
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  const auto length = static_cast<int64_t>(bytes.size());
  for (int64_t i = 0; i < length;) {
    if (nextCodePoint(bytes, i) < 0) return false;
  }
  return true;
}

std::vector<std::string_view> codePoints(std::string_view text) {
  std::vector<std::string_view> points;
  int64_t at = 0;
  const auto size = static_cast<int64_t>(text.size());
  while (at < size) {
    const int64_t start = at;
    nextCodePoint(text, at);
    // The views point into the caller's bytes and must not outlive them.
    points.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
  }
  return points;
}

}  // namespace parlino
