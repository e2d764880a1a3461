#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlino {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one
// replacement per maximal ill-formed subpart; nothing when the bytes are
// already well-formed, so the common case copies nothing.
std::optional<std::string> repairedUtf8(std::string_view bytes);

// The bytes as well-formed UTF-8 (repaired where they are not).
inline std::string sanitizeUtf8(std::string_view bytes) {
  auto repaired = repairedUtf8(bytes);
  return repaired ? std::move(*repaired) : std::string(bytes);
}

// Repairs `text` in place; moves nothing when it is well-formed.
inline void makeWellFormedUtf8(std::string& text) {
  if (auto repaired = repairedUtf8(text)) text = std::move(*repaired);
}

// One step from `i` over the next code point or, for ill-formed bytes, over
// one maximal ill-formed subpart (ICU's U8_NEXT), the replacement practice
// Unicode recommends. Returns the code point, negative for ill-formed bytes.
int32_t nextCodePoint(std::string_view bytes, int64_t& i);

// True when every byte is ASCII.
bool isAscii(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The code points of `text`, each as the bytes that spell it; an ill-formed
// subpart counts as one, as the replacement practice counts it.
std::vector<std::string_view> codePoints(std::string_view text);

}  // namespace parlino
