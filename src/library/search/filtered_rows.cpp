#include "library/search/filtered_rows.h"

#include <limits>

#include "library/search/search_statements.h"
#include "text/folded.h"
#include "text/utf8.h"

namespace parlino {

namespace {

// A library with a name on every row holds a handful of apps; one that holds
// more than this many distinct names is folded afresh rather than remembered
// without bound.
constexpr size_t kRememberedNames = 1024;

}  // namespace

bool AppFilter::admits(std::string_view stored) {
  if (!folded_) return true;
  if (stored.empty()) return false;
  const std::string key(stored);
  if (const auto found = seen_.find(key); found != seen_.end()) return found->second;
  // Compared as the header shows the name: ill-formed bytes repaired first.
  const bool same = foldedForComparison(sanitizeUtf8(stored)) == *folded_;
  if (seen_.size() >= kRememberedNames) seen_.clear();
  seen_.emplace(key, same);
  return same;
}

FilterBinds filterBinds(const SearchFilter& filter) {
  return {
      .atMost = filter.belowSeq ? justBelow(*filter.belowSeq) : std::numeric_limits<int64_t>::max(),
      .from = filter.fromSeq.value_or(std::numeric_limits<int64_t>::min()),
      .windowed = filter.since ? 1 : 0,
      .since = filter.since.value_or(0)};
}

std::vector<int64_t> filteredMatches(sqlite::Connection& connection, std::string_view expression,
                                     int64_t limit, const SearchFilter& filter) {
  using namespace statements;
  std::vector<int64_t> found;
  if (limit <= 0) return found;
  const FilterBinds binds = filterBinds(filter);
  const sqlite::Value values[] = {expression, binds.atMost, binds.from, binds.windowed,
                                  binds.since};
  sqlite::Statement row = connection.prepare(searchFiltered, values);
  AppFilter app(filter);
  while (row.step()) {
    if (!app.admits(row.bytes(kFilteredAppName))) continue;
    found.push_back(row.integer(kFilteredSeq));
    if (static_cast<int64_t>(found.size()) == limit) break;
  }
  return found;
}

}  // namespace parlino
