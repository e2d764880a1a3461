#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/records.h"

namespace parlino {

// What stands before a search's dictations: nothing for an ordinary answer;
// for closest matches, "No dictations found." (which callers look for), then
// one line naming the words they were ranked by, the words read as another
// and the words left out as found nowhere, and an empty line:
//   Closest matches for "budget", "meeting", best first; read "meetting" as
//   "meeting"; left out "qqq", found nowhere:
// `skipped` counts the best matches passed over to give these (the `offset`
// of a page after the first), which the line names as where they start; and
// when every word was too common to rank by, it says how the rows were
// chosen instead, and from how much of the library.
// Where a word was read as where the dictation was made, it says so:
//   "email" read as dictated in a mail app
// and where near-copies were folded, that `offset` counts them.
std::string searchHeading(const SearchResult& result, int64_t skipped = 0);

// The line under a closest match naming the near-copies folded under it:
//   [2 more like this: id A, id B]
// (with the newline that begins it).
std::string foldedLine(const std::vector<std::string>& ids);

}  // namespace parlino
