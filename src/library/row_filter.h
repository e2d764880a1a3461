#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/sqlite/statement.h"

namespace parlino {

// What narrows a listing, a search or an overview beside its words: a time
// window, the app a dictation was made in, and where the previous page
// ended. An empty filter admits every row.
//
// The filter has two faces, kept side by side here so that they cannot
// drift: its SQL (statements::kWindow and statements::kSeqRange, which every
// statement that narrows rows holds, bound by `bindings`) and its row
// predicate (RowCheck, for rows a statement reads before the filter can be
// applied in SQL). The time window is always compared in SQL, as SQLite
// compares created_at whatever type it holds; the app always in C++, by
// foldedForComparison, which SQL has no form of.
struct RowFilter {
  // Only rows created at or after this time (seconds since 1970).
  std::optional<double> since;
  // Only rows created before this time.
  std::optional<double> until;
  // Only rows whose app name is this one, compared by foldedForComparison
  // of the name as the headers show it; a row without an app name never
  // matches. Held folded.
  std::optional<std::string> appFolded;
  // Only rows older than this one in the answer's order: seq below it.
  std::optional<int64_t> belowSeq;
  // No row of the time window has a seq outside [fromSeq, toSeq]: where an
  // index on created_at finds them cheaply, the library sets them from the
  // window, so that a reading newest first starts and stops at its edges.
  std::optional<int64_t> fromSeq;
  std::optional<int64_t> toSeq;
  // The window ends, and the created_at index lists its rows cheaply: a
  // reading newest first reads only those (statements::kListedWindow).
  bool listedWindow = false;

  bool empty() const { return !since && !until && !appFolded && !belowSeq && !fromSeq && !toSeq; }
  bool windowed() const { return since || until; }

  // The largest seq a row may have: just below the page bound, and no
  // later than the window's last row.
  int64_t atMost() const;
  int64_t from() const { return fromSeq.value_or(std::numeric_limits<int64_t>::min()); }

  // The values of the filter's parameters: ":from", ":at_most" (or
  // `atMost` where a reading goes on below a row), ":since" and ":until"
  // (NULL when not set).
  std::vector<sqlite::Named> bindings(std::optional<int64_t> atMost = std::nullopt) const;
  // The filter's bindings followed by `more`.
  std::vector<sqlite::Named> bindings(std::initializer_list<sqlite::Named> more,
                                      std::optional<int64_t> atMost = std::nullopt) const;
};

// The filter's row predicate. Each app name met is folded once: folding
// runs ICU, and a scan meets the same few names on a million rows.
class RowCheck {
 public:
  explicit RowCheck(const RowFilter& filter);

  // Whether a row passes: its seq, whether the statement's kWindow column
  // held for it, and its app name's bytes as stored (NULL and the empty
  // name never match a filter on the app).
  bool admits(int64_t seq, bool inWindow, std::string_view appName);
  // The app alone, for statements that bound the seq and the window in SQL.
  bool admitsApp(std::string_view appName);

 private:
  int64_t atMost_;
  int64_t from_;
  std::optional<std::string> appFolded_;
  std::unordered_map<std::string, bool> seen_;
};

// The largest seq below `seq`, for statements that take an inclusive bound:
// with "less than" bounds, the largest possible seq would be out of reach.
inline int64_t justBelow(int64_t seq) {
  return seq == std::numeric_limits<int64_t>::min() ? seq : seq - 1;
}

}  // namespace parlino
