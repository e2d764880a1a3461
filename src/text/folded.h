#pragma once

#include <string>
#include <string_view>

namespace parlino {

// The text in one form for comparing names as a person reads them: full case
// folding, then canonical composition, so "MAIL", "mail" and "Mail" meet, and
// a precomposed é meets an e with a combining acute accent.
std::string foldedForComparison(std::string_view text);

}  // namespace parlino
