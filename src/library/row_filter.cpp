#include "library/row_filter.h"

#include <algorithm>

#include "text/folded.h"
#include "text/utf8.h"

namespace parlino {

namespace {

// A library with a name on every row holds a handful of apps; one that holds
// more than this many distinct names is folded afresh rather than remembered
// without bound.
constexpr size_t kRememberedNames = 1024;

sqlite::Value orNull(std::optional<double> value) {
  if (value) return *value;
  return sqlite::Null{};
}

}  // namespace

int64_t RowFilter::atMost() const {
  int64_t most = belowSeq ? justBelow(*belowSeq) : std::numeric_limits<int64_t>::max();
  if (toSeq) most = std::min(most, *toSeq);
  return most;
}

std::vector<sqlite::Named> RowFilter::bindings(std::optional<int64_t> atMostValue) const {
  // A listed window looks its rows up in the index from :since, which must
  // be a number: before every number only a row without a time sorts, and
  // no such row is before :until.
  const sqlite::Value start = listedWindow && !since
                                  ? sqlite::Value(-std::numeric_limits<double>::infinity())
                                  : orNull(since);
  return {{":from", from()},
          {":at_most", atMostValue.value_or(atMost())},
          {":since", start},
          {":until", orNull(until)}};
}

std::vector<sqlite::Named> RowFilter::bindings(std::initializer_list<sqlite::Named> more,
                                               std::optional<int64_t> atMostValue) const {
  std::vector<sqlite::Named> all = bindings(atMostValue);
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

RowCheck::RowCheck(const RowFilter& filter)
    : atMost_(filter.atMost()), from_(filter.from()), appFolded_(filter.appFolded) {}

bool RowCheck::admits(int64_t seq, bool inWindow, std::string_view appName) {
  return seq <= atMost_ && seq >= from_ && inWindow && admitsApp(appName);
}

bool RowCheck::admitsApp(std::string_view appName) {
  if (!appFolded_) return true;
  if (appName.empty()) return false;
  const std::string key(appName);
  if (const auto found = seen_.find(key); found != seen_.end()) return found->second;
  // Compared as the header shows the name: ill-formed bytes repaired first.
  const bool same = foldedForComparison(sanitizeUtf8(appName)) == *appFolded_;
  if (seen_.size() >= kRememberedNames) seen_.clear();
  seen_.emplace(key, same);
  return same;
}

}  // namespace parlino
