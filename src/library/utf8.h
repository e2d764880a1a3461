#pragma once

#include <string>
#include <string_view>

// Returns the text with every ill-formed UTF-8 sequence replaced by U+FFFD,
// one replacement per maximal ill-formed subpart. Well-formed text comes back
// unchanged.
std::string sanitizeUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
