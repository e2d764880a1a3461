/*
 * Runs an FTS5 match under a row filter: one function prepares the match's seqs within a seq
 * range, the other walks the matching rows and gathers the seqs whose app is admitted.
 */
#include "library/search/filtered_rows.h"

#include "library/search/search_statements.h"
#include "library/statements.h"

namespace parlino {

// `atMost` is separate from the filter's own bound, so a drive made again partway can start just
// below the last row read.
sqlite::Statement matchedSeqs(sqlite::Connection& connection, std::string_view expression,
                              const RowFilter& filter, int64_t atMost) {
  const sqlite::Named values[] = {
      {":expression", expression}, {":from", filter.from()}, {":at_most", atMost}};
  return connection.prepare(statements::filtered(statements::searchMatches), values);
}

std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const RowFilter& filter) {
  using namespace statements;
  std::vector<int64_t> found;
  // The size is compared only after a push, so a limit of 0 would never stop the loop.
  if (limit <= 0) return found;
  // A listed window reads its rows among the match's, the match's others
  // never looked up.
  WindowRows rows =
      filter.listed()
          ? WindowRows(connection, searchListed, filter, filter.bindings(), filter.atMost(),
                       matchedSeqs(connection, expression, filter, filter.atMost()))
          : WindowRows(connection, searchFiltered, filter,
                       filter.bindings({{":expression", expression}}), filter.atMost());
  RowCheck check(filter);
  while (rows.step()) {
    // Refused rows don't count: with limit 2, admitted, refused, admitted reads three rows.
    if (!check.admitsApp(rows.row().bytes(filteredRow::kAppName))) continue;
    found.push_back(rows.row().integer(filteredRow::kSeq));
    if (static_cast<int64_t>(found.size()) == limit) break;
  }
  return found;
}

}  // namespace parlino
