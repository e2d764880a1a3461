#pragma once

#include <string>

#include "library/records.h"

namespace parlino {

// What stands before a search's dictations: nothing for an ordinary answer;
// for closest matches, "No dictations found." (which callers look for), then
// one line naming the words kept and the words left out, and an empty line.
std::string searchHeading(const SearchResult& result);

}  // namespace parlino
