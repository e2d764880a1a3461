#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/search/search_filter.h"
#include "library/sqlite/connection.h"

namespace parlino {

// Whether a row's app name, as stored, is the one a filter asks for. Each
// name met is folded once: folding runs ICU, and a scan meets the same few
// names on a million rows.
class AppFilter {
 public:
  explicit AppFilter(const SearchFilter& filter) : folded_(filter.appFolded) {}

  // `stored` is the column's bytes; NULL and the empty name never match.
  bool admits(std::string_view stored);

 private:
  std::optional<std::string> folded_;
  std::unordered_map<std::string, bool> seen_;
};

// The values that bind a filter's seq range and time window in a statement:
// at most (inclusive), from (inclusive), whether there is a window, its start.
struct FilterBinds {
  int64_t atMost;
  int64_t from;
  int64_t windowed;
  double since;
};
FilterBinds filterBinds(const SearchFilter& filter);

// The seq of the newest `limit` finished rows that the FTS5 expression
// matches and the filter admits, in the plain search's order.
std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const SearchFilter& filter);

}  // namespace parlino
