// Completing a dictation's id as a person types it.
//
// Overview: a value that is typed out far enough matches a few ids; those are
// found in the index on id, sorted newest first and counted. A short value (or
// none) matches a large share of the library, and then the newest rows are
// read one after the other until a page of matches is found. Which of the two
// is cheaper is told by counting the index entries in the value's ranges, up
// to kGatheredCandidates; a library whose schema lacks the index is always
// read newest first.
#include <algorithm>
#include <utility>

#include "library/completion_statements.h"
#include "library/id_prefix.h"
#include "library/library.h"
#include "library/sqlite/read_transaction.h"
#include "text/case_mapping.h"

namespace parlino {

namespace {

// The most candidates the index's ranges may hold for the matches to be
// gathered from them, each read from its row for its status, and sorted.
// Beyond it, at least one row in (library size / this) matches, and reading
// the newest rows finds a page of 100 sooner.
constexpr int64_t kGatheredCandidates = 2000;

// The placeholders of the ranges, low and high of each in turn.
constexpr std::array<const char*, 2 * kPrefixRanges> kRangeNames = {
    ":low0",  ":high0", ":low1",  ":high1", ":low2",  ":high2", ":low3",  ":high3", ":low4",
    ":high4", ":low5",  ":high5", ":low6",  ":high6", ":low7",  ":high7", ":low8",  ":high8"};

}  // namespace

IdMatches Library::idsBeginningWith(std::string_view typed, int64_t limit) {
  connection_.startOperation(kTooLong, kTimeLimit);
  // The count and the rows see the library as it was when the first began.
  const sqlite::ReadTransaction transaction(connection_);
  const std::string upper = upperCased(typed);
  IdMatches matches;
  if (!typed.empty() && indexes().id) {
    const auto bounds = idPrefixRanges(typed, upper);
    std::vector<sqlite::NamedValue> values;
    for (size_t i = 0; i < bounds.size(); ++i) {
      values.push_back({kRangeNames[i], std::string_view(bounds[i])});
    }
    values.push_back({":most", kGatheredCandidates});
    sqlite::Statement candidates = connection_.prepare(statements::idCandidates, values);
    if (candidates.step() && candidates.integer(0) < kGatheredCandidates) {
      values.back() = {":typed", typed};
      values.push_back({":upper", std::string_view(upper)});
      sqlite::Statement rows = connection_.prepare(statements::idsInRanges, values);
      std::vector<std::pair<int64_t, std::string>> found;
      while (rows.step()) {
        found.emplace_back(rows.integer(statements::kRangeSeq),
                           rows.text(statements::kRangeId).value_or(""));
      }
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.first > b.first; });
      matches.total = static_cast<int64_t>(found.size());
      matches.more = matches.total > limit;
      found.resize(static_cast<size_t>(std::min(*matches.total, limit)));
      for (auto& [seq, id] : found) matches.ids.push_back(std::move(id));
      return matches;
    }
  }
  // One row past the page tells whether there are more.
  const sqlite::NamedValue values[] = {
      {":typed", typed}, {":upper", std::string_view(upper)}, {":limit", limit + 1}};
  sqlite::Statement rows = connection_.prepare(statements::idsNewestFirst, values);
  while (rows.step()) {
    if (static_cast<int64_t>(matches.ids.size()) == limit) {
      matches.more = true;
      break;
    }
    matches.ids.push_back(rows.text(0).value_or(""));
  }
  // Having read to the end, the page holds every match.
  if (!matches.more) matches.total = static_cast<int64_t>(matches.ids.size());
  return matches;
}

}  // namespace parlino
