/*
 * Turns a row filter into SQL parameter values, walks the rows of a time window newest first, and
 * tests rows already read against the same bounds. The walk picks its path at construction:
 * without listed seqs it steps one statement, otherwise it moves a cursor down the ascending list
 * and mixes single lookups with range reads. The row test takes its bounds from the filter once
 * and remembers the verdict on app names, so its answers hold only for the filter it was built
 * from.
 */
#include "library/row_filter.h"

#include <algorithm>

#include "library/statements.h"
#include "text/folded.h"
#include "text/utf8.h"

namespace parlino {

namespace {

// A library with a name on every row holds a handful of apps; one that holds
// more than this many distinct names is folded afresh rather than remembered
// without bound.
constexpr size_t kRememberedNames = 1024;
// The first names met are kept in a list looked through before any hashing:
// a library's handful of apps, against which a scan checks a million rows.
constexpr size_t kListedNames = 16;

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

// A given value replaces atMost() outright, with no minimum taken, so one above the filter's own
// bound would widen the reading.
std::vector<sqlite::Named> RowFilter::bindings(std::optional<int64_t> atMostValue) const {
  return {{":from", from()},
          {":at_most", atMostValue.value_or(atMost())},
          {":since", orNull(since)},
          {":until", orNull(until)}};
}

std::vector<sqlite::Named> RowFilter::bindings(std::initializer_list<sqlite::Named> more,
                                               std::optional<int64_t> atMostValue) const {
  std::vector<sqlite::Named> all = bindings(atMostValue);
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

WindowRows::WindowRows(sqlite::Connection& connection, const char* statement,
                       const RowFilter& filter, std::vector<sqlite::Named> values, int64_t atMost,
                       sqlite::Statement matches)
    : connection_(&connection),
      statement_(statement),
      matches_(std::move(matches)),
      listed_(filter.windowSeqs),
      values_(std::move(values)) {
  // Without a list, step() consults neither atMost nor matches_, so the bounds must already be in
  // the values.
  if (!listed_) {
    row_ = connection.prepare(statements::filtered(statement), values_);
    return;
  }
  const auto& seqs = *listed_;
  // Counts the seqs up to atMost: with 3, 5, 9 and atMost 5, end_ is 2 and the first seq read is
  // 5.
  end_ = static_cast<size_t>(std::upper_bound(seqs.begin(), seqs.end(), atMost) - seqs.begin());
  // Kept last, because step() overwrites the back value and startRun() drops it.
  values_.push_back({":seq", int64_t{0}});
  row_ = connection.prepare(statements::filtered(statement, true), values_);
}

bool WindowRows::nextListed(int64_t& seq) {
  const auto& seqs = *listed_;
  if (!matches_) {
    if (end_ == 0) return false;
    seq = seqs[--end_];
    return true;
  }
  // With 3, 5, 9 listed and matches 8, 5: 8 discards 9 but is not 5, then 5 is returned.
  while (end_ > 0 && matches_.step()) {
    const int64_t match = matches_.integer(statements::seqRow::kSeq);
    while (end_ > 0 && seqs[end_ - 1] > match) --end_;
    if (end_ > 0 && seqs[end_ - 1] == match) {
      seq = seqs[--end_];
      return true;
    }
  }
  return false;
}

bool WindowRows::startRun() {
  const auto& seqs = *listed_;
  size_t start = end_ - 1;
  while (start > 0 && seqs[start - 1] == seqs[start] - 1 && end_ - start < kRunRows) --start;
  // The scan above stops at kRunRows, so a failed try costs few comparisons; end_ is still
  // untouched, leaving these seqs to nextListed().
  if (end_ - start < kRunRows) return false;
  // The run goes on as far as the seqs follow one another.
  while (start > 0 && seqs[start - 1] == seqs[start] - 1) --start;
  std::vector<sqlite::Named> range(values_.begin(), values_.end() - 1);
  for (sqlite::Named& value : range) {
    if (std::string_view(value.name) == ":from") value.value = seqs[start];
    if (std::string_view(value.name) == ":at_most") value.value = seqs[end_ - 1];
  }
  // The whole run counts as read before its first step, so single lookups resume below it.
  end_ = start;
  if (run_) {
    run_.rebind(range);
  } else {
    run_ = connection_->prepare(statements::filtered(statement_), range);
  }
  return true;
}

bool WindowRows::step() {
  if (!listed_) return row_.step();
  if (inRun_) {
    if (run_.step()) return true;
    inRun_ = false;
  }
  // A match rules runs out, since a range would also give listed rows that do not match.
  if (!matches_ && end_ > 0 && startRun()) {
    inRun_ = true;
    if (run_.step()) return true;
    inRun_ = false;
  }
  int64_t seq = 0;
  while (nextListed(seq)) {
    values_.back().value = seq;
    row_.rebind(values_);
    // A listed seq may give no row, which must not end the walk.
    if (row_.step()) return true;
  }
  return false;
}

RowCheck::RowCheck(const RowFilter& filter)
    : atMost_(filter.atMost()), from_(filter.from()), appFolded_(filter.appFolded) {}

bool RowCheck::admits(int64_t seq, bool inWindow, std::string_view appName) {
  // The app comes last, as only that test may need folding.
  return seq <= atMost_ && seq >= from_ && inWindow && admitsApp(appName);
}

bool RowCheck::admitsApp(std::string_view appName) {
  if (!appFolded_) return true;
  if (appName.empty()) return false;
  for (const auto& [name, same] : listed_) {
    if (name == appName) return same;
  }
  std::string key(appName);
  if (const auto found = seen_.find(key); found != seen_.end()) return found->second;
  // Compared as the header shows the name: ill-formed bytes repaired first.
  const bool same = foldedForComparison(sanitizeUtf8(appName)) == *appFolded_;
  if (listed_.size() < kListedNames) {
    listed_.emplace_back(std::move(key), same);
    return same;
  }
  // Clearing loses only verdicts that can be worked out again; those in listed_ stay.
  if (seen_.size() >= kRememberedNames) seen_.clear();
  seen_.emplace(std::move(key), same);
  return same;
}

}  // namespace parlino
