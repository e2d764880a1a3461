#pragma once

#include <string>
#include <string_view>

namespace parlino {

// Cuts white space and line breaks (General Category Z, tab, U+000A to
// U+000D, U+0085) from both ends; what lies inside stays.
std::string trimmed(std::string_view text);

// The text trimmed, with every run of white space and line breaks inside it
// (as trimmed knows them) written as one space: a text as one line.
std::string collapsedWhitespace(std::string_view text);

}  // namespace parlino
