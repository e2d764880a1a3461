#pragma once

#include <string>

#include "library/records.h"

namespace parlino {

// What stands before a search's dictations: nothing for an ordinary answer;
// for closest matches, "No dictations found." (which callers look for), then
// one line naming the words they were ranked by, the words read as another
// and the words left out as found nowhere, and an empty line:
//   Closest matches for "budget", "meeting", best first; read "meetting" as
//   "meeting"; left out "qqq", found nowhere:
std::string searchHeading(const SearchResult& result);

}  // namespace parlino
