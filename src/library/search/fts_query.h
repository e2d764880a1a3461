#pragma once

#include <string>
#include <string_view>

namespace parlino {

// Turns search words into an FTS5 expression of at most 12 quoted prefix
// terms, all of which must match; empty when the text holds no word. The
// text is never read as query syntax: every character that is not part of a
// word separates words.
std::string ftsQuery(std::string_view text);

}  // namespace parlino
