#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "library/row_filter.h"
#include "library/sqlite/connection.h"

namespace parlino {

// The seq of the newest `limit` finished rows that the FTS5 expression
// matches and the filter admits, in the plain search's order.
std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const RowFilter& filter);

}  // namespace parlino
