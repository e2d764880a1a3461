#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/sqlite/connection.h"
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
// foldedForComparison, which SQL has no form of. Where the created_at index
// lists a window's rows, WindowRows reads them, and only them, newest first.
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
  // The window ends, and the created_at index lists its rows cheaply: their
  // seqs, ascending. A reading newest first reads only those, one row or
  // one run of consecutive seqs at a time (WindowRows). Shared, so that
  // copies of the filter cost nothing.
  std::shared_ptr<const std::vector<int64_t>> windowSeqs;

  bool empty() const { return !since && !until && !appFolded && !belowSeq && !fromSeq && !toSeq; }
  bool windowed() const { return since || until; }

  // The largest seq a row may have: just below the page bound, and no
  // later than the window's last row.
  int64_t atMost() const;
  int64_t from() const { return fromSeq.value_or(std::numeric_limits<int64_t>::min()); }

  bool listed() const { return windowSeqs != nullptr; }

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
  std::vector<std::pair<std::string, bool>> listed_;
  std::unordered_map<std::string, bool> seen_;
};

// A statement's rows newest first, from `atMost` down. The statement is
// made through statements::filtered: where the filter lists its window, it
// is run once for each listed seq, bound as :seq, and gives that row or
// none, and over each run of listed seqs that follow one another without a
// gap it is stepped from the run's last seq to its first, as no other row
// can lie between them; without the list it is stepped as it is. With
// `matches` (seqs newest first, from `atMost` down: a full-text match) only
// the listed seqs among them are read, the two lists walked side by side, so
// that a match's rows outside the window are never looked up.
class WindowRows {
 public:
  WindowRows() = default;
  WindowRows(sqlite::Connection& connection, const char* statement, const RowFilter& filter,
             std::vector<sqlite::Named> values, int64_t atMost, sqlite::Statement matches = {});

  explicit operator bool() const { return static_cast<bool>(row_); }
  bool step();
  // The row the last step gave.
  const sqlite::Statement& row() const { return inRun_ ? run_ : row_; }

 private:
  // Listed seqs in a run, fewer than which are each looked up on their own:
  // a lookup costs a descent of the table's b-tree, a step in a run only the
  // next entry, and the run's statement is made once.
  static constexpr size_t kRunRows = 16;

  // The next listed seq to read: newest first, within the match if there is one.
  bool nextListed(int64_t& seq);
  // Whether the newest listed seqs not yet read are a run, which run_ is
  // then set to read.
  bool startRun();

  sqlite::Connection* connection_ = nullptr;
  const char* statement_ = nullptr;
  sqlite::Statement row_;
  sqlite::Statement run_;
  bool inRun_ = false;
  sqlite::Statement matches_;
  std::shared_ptr<const std::vector<int64_t>> listed_;
  // Below it, the seqs of the list not yet read.
  size_t end_ = 0;
  std::vector<sqlite::Named> values_;
};

// The largest seq below `seq`, for statements that take an inclusive bound:
// with "less than" bounds, the largest possible seq would be out of reach.
inline int64_t justBelow(int64_t seq) {
  return seq == std::numeric_limits<int64_t>::min() ? seq : seq - 1;
}

}  // namespace parlino
