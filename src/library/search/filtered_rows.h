#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "library/row_filter.h"
#include "library/sqlite/connection.h"

namespace parlino {

// The seqs that the FTS5 expression matches within the filter's seq range,
// from `atMost` down, newest first, read from the index alone (for
// WindowRows' `matches`).
sqlite::Statement matchedSeqs(sqlite::Connection& connection, std::string_view expression,
                              const RowFilter& filter, int64_t atMost);

// The seq of the newest `limit` finished rows that the FTS5 expression
// matches and the filter admits, in the plain search's order.
std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const RowFilter& filter);

}  // namespace parlino
