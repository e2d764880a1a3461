#pragma once

#include <string_view>

namespace parlino {

// Equal as Unicode text under canonical equivalence (a precomposed é equals an
// e followed by a combining acute accent).
bool canonicallyEqual(std::string_view a, std::string_view b);

}  // namespace parlino
