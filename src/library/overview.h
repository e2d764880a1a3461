#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/row_filter.h"

namespace parlino {

// What an overview of a period asks for: the rows the filter admits (its
// window and app), and with `query` only those holding every word of it, as
// a search matches them.
struct OverviewRequest {
  RowFilter filter;
  std::optional<std::string> query;
  // Rows whose texts are read at most: past it, an even sample of the rows.
  // Each costs some 3 microseconds (its row found and its text cut into
  // words); over the whole library the exact count alone reads every page,
  // some 200 ms at a million rows, and this many leaves the answer within a
  // quarter of a second, while a share read from the sample (an app's, an
  // hour's) is still within about a percentage point of the period's.
  int64_t rowBudget = 10000;
};

// The overview's tunables, each with what it bounds.
// Standing-out words named at most.
inline constexpr size_t kStandoutWords = 15;
// Words whose rows in the whole library are looked up in the index, at most:
// each costs a read of that word's entries.
inline constexpr int kStandoutLookups = 200;
// Pages of the full-text index above which a word's entries are too many to
// stand out: such a word is in thousands of dictations (some 500 rows
// of one word fill a page).
inline constexpr double kStandoutPages = 16;
// Bytes of one text read for its words: a dictation of megabytes adds no
// more words than its first megabyte shows.
inline constexpr int64_t kOverviewTextBytes = int64_t{1} << 20;

// One end of the period: a dictation found first or last.
struct OverviewEnd {
  std::string id;
  double createdAt = 0;
};

// A word that stands out, in its spelling dictated most often, with how
// often the rows read hold it.
struct OverviewWord {
  std::string spelling;
  int64_t count = 0;
};

// The figures of an overview. `dictations` and `buckets` count every row the
// request admits; the rest counts the rows read, `sampled` of them (all of
// them, when there are no more than the budget).
struct Overview {
  int64_t dictations = 0;
  // How many rows lie between each two neighbouring edges.
  std::vector<int64_t> buckets;
  std::optional<OverviewEnd> first;
  std::optional<OverviewEnd> last;

  int64_t sampled = 0;
  // Each app name as the headers show it ("" for none), with its rows read.
  std::vector<std::pair<std::string, int64_t>> apps;
  // The creation time of each row read, for the hours of the day.
  std::vector<double> times;
  // Tokens of the texts read, as the full-text index cuts them.
  int64_t words = 0;
  double seconds = 0;
  // Best first; empty without a full-text index to weigh them against.
  std::vector<OverviewWord> standout;
};

// A day on the user's calendar: from its first instant up to the next day's.
struct LocalDay {
  double start = 0;
  double end = 0;
};

// The local day an instant falls on.
using LocalDayOf = std::function<LocalDay(double at)>;

// The edges of the buckets (ascending instants, one more than the buckets)
// for a period whose admitted rows run from `first` to `last`.
using BucketEdges = std::function<std::vector<double>(double first, double last)>;

// How an overview places its rows on the user's calendar. Each edge is the
// first instant of a day as `dayOf` gives them, so that the rows are counted
// by day and the days by bucket.
struct OverviewCalendar {
  LocalDayOf dayOf;
  BucketEdges edgesFor;
};

}  // namespace parlino
