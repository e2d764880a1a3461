#pragma once

#include <string>
#include <string_view>

namespace parlino {

// The full, locale-independent upper-case mapping (ß becomes SS, é becomes É).
std::string upperCased(std::string_view text);

}  // namespace parlino
