#pragma once

#include <string>

#include "library/records.h"

namespace parlino {

// Renders a search's answer: the dictations as format() does; for closest
// matches, first "No dictations found." (which callers look for), then one
// line naming the words kept and the words left out, then the dictations.
std::string formatSearch(const SearchResult& result);

}  // namespace parlino
