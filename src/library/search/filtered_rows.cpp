/*
 * Runs an FTS5 expression under a row filter: the filter's bindings go into the statement, the app
 * is checked on each row stepped, and the seqs are gathered in the statement's order.
 */
#include "library/search/filtered_rows.h"

#include "library/search/search_statements.h"
#include "library/statements.h"

namespace parlino {

std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const RowFilter& filter) {
  using namespace statements;
  std::vector<int64_t> found;
  if (limit <= 0) return found;
  const auto values = filter.bindings({{":expression", expression}});
  sqlite::Statement row = connection.prepare(filtered(searchFiltered, filter.listedWindow), values);
  RowCheck check(filter);
  while (row.step()) {
    // A refused row does not count towards `limit`, so the loop may step more rows than it
    // returns.
    if (!check.admitsApp(row.bytes(filteredRow::kAppName))) continue;
    found.push_back(row.integer(filteredRow::kSeq));
    if (static_cast<int64_t>(found.size()) == limit) break;
  }
  return found;
}

}  // namespace parlino
