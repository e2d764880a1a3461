// A window that ends is read through the list of its seqs the created_at
// index gives: runs of seqs that follow one another are stepped as ranges,
// the seqs between them looked up one at a time, and a full-text match is
// walked beside the list. Every way must give the rows the plain statements
// give with the window tested on each row, in seq order, where late imports
// put old dates at high seqs.
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/search/fts_query.h"
#include "support/fixture.h"
#include "text/folded.h"

using namespace parlino;

namespace {

// Row n of the library's own time order is created at kStart + 10n.
constexpr double kStart = 1000;

struct Stored {
  int64_t seq;
  std::optional<double> createdAt;
  std::string appName;  // "" for none
};

// 300 rows in time order; then a batch of 40 old dictations imported late
// together (consecutive seqs, dates among the first rows'); then new rows
// with single late imports between them, so that the listed seqs of an old
// window are isolated, with rows of other days between. Some rows are not
// finished, some have no text, one has no time and one a text for a time.
std::string lateImports(const TempDir& dir) {
  const char* const words[] = {"the", "meeting", "budget", "plan", "drotor", "notes"};
  const char* const apps[] = {"'Slack'", "'slack'", "'Mail'", "NULL", "''", "'Notes'"};
  std::string sql = "BEGIN;";
  int n = 0;
  const auto add = [&](const std::string& createdAt) {
    const int i = n++;
    std::string text = "the";
    for (int w = 0; w < 1 + i % 4; ++w) text += std::string(" ") + words[(i * 7 + w * 3) % 6];
    const std::string finalText = i % 13 == 0 ? "''" : "'" + text + "'";
    const std::string rawText = i % 13 == 0 && i % 2 == 0 ? "NULL" : "'" + text + "'";
    const char* status = i % 11 == 0 ? "'recording'" : "'done'";
    sql +=
        "INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, status) "
        "VALUES ('id" +
        std::to_string(i) + "', " + createdAt + ", " + finalText + ", " + rawText + ", " +
        apps[i % 6] + ", " + status + ");";
  };
  const auto at = [](double time) { return std::to_string(time); };
  for (int row = 0; row < 300; ++row) add(at(kStart + 10 * row));
  for (int row = 0; row < 40; ++row) add(at(kStart + 10 * (50 + row) + 5));
  for (int row = 0; row < 90; ++row) {
    add(row % 3 == 0 ? at(kStart + 10 * ((row * 37) % 300) + 3) : at(kStart + 10 * (300 + row)));
  }
  add("NULL");
  add("'2024-03-01'");
  sql += "COMMIT;";
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, sql);
  return path;
}

// The finished rows `condition` admits, newest first by seq, with their app.
std::vector<Stored> storedRows(const std::string& path, const std::string& condition) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const std::string sql =
      "SELECT seq, created_at, coalesce(app_name, '') FROM dictations WHERE status = 'done' "
      "AND " +
      condition + " ORDER BY seq DESC";
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  std::vector<Stored> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const bool timed = sqlite3_column_type(statement, 1) == SQLITE_FLOAT ||
                       sqlite3_column_type(statement, 1) == SQLITE_INTEGER;
    rows.push_back({sqlite3_column_int64(statement, 0),
                    timed ? std::optional(sqlite3_column_double(statement, 1)) : std::nullopt,
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 2))});
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// The seqs of `rows` the filter admits, at most `limit`: the window tested
// on each row's time, as SQLite compares it (a text is later than every
// number, and no time is in no window).
std::vector<int64_t> admitted(const std::vector<Stored>& rows, const RowFilter& filter,
                              size_t limit) {
  RowCheck check(filter);
  std::vector<int64_t> seqs;
  for (const Stored& row : rows) {
    const bool inWindow = row.createdAt && *row.createdAt >= filter.since.value_or(-INFINITY) &&
                          *row.createdAt < *filter.until;
    if (seqs.size() < limit && check.admits(row.seq, inWindow, row.appName)) {
      seqs.push_back(row.seq);
    }
  }
  return seqs;
}

std::vector<int64_t> seqsOf(const std::vector<Dictation>& dictations) {
  std::vector<int64_t> seqs;
  for (const Dictation& dictation : dictations) seqs.push_back(dictation.seq);
  return seqs;
}

// The windows: the batch's days alone and with rows around them, days of
// the single late imports, a window no row is in, one without a start, and
// one holding every row with a time. Each alone, with an app and with a page
// bound inside it.
std::vector<RowFilter> windows() {
  struct Span {
    std::optional<double> since;
    double until;
  };
  const Span spans[] = {{kStart + 500, kStart + 900},   {kStart + 400, kStart + 1200},
                        {kStart + 1000, kStart + 2500}, {kStart + 2000, kStart + 3000},
                        {kStart + 503, kStart + 504},   {kStart + 2995, kStart + 2999},
                        {std::nullopt, kStart + 700},   {-1e300, 1e300}};
  std::vector<RowFilter> filters;
  for (const Span& span : spans) {
    for (const char* app : {"", "SLACK", "mail"}) {
      for (const int64_t below : {int64_t{0}, int64_t{345}, int64_t{312}}) {
        RowFilter filter;
        filter.since = span.since;
        filter.until = span.until;
        if (*app != '\0') filter.appFolded = foldedForComparison(app);
        if (below != 0) filter.belowSeq = below;
        filters.push_back(filter);
      }
    }
  }
  return filters;
}

std::string described(const RowFilter& filter, int64_t limit) {
  return "since " + std::to_string(filter.since.value_or(NAN)) + " until " +
         std::to_string(*filter.until) + " app " + filter.appFolded.value_or("-") + " below " +
         std::to_string(filter.belowSeq.value_or(0)) + " limit " + std::to_string(limit);
}

TEST(ListedWindow, RecentGivesThePlainRowsAndCountsWhatItLeavesOut) {
  TempDir dir;
  const std::string path = lateImports(dir);
  Library library(path);
  const auto rows =
      storedRows(path, "coalesce(nullif(final_text, ''), raw_text) IS NOT NULL AND seq > 0");
  int nonEmpty = 0;
  for (const RowFilter& filter : windows()) {
    for (const int64_t limit : {1, 5, 30, 200}) {
      const auto expected = admitted(rows, filter, static_cast<size_t>(limit));
      const auto all = library.recent(limit, filter);
      ASSERT_EQ(seqsOf(all), expected) << described(filter, limit);
      nonEmpty += expected.empty() ? 0 : 1;
      // Stopped early, it counts the rest as the whole listing holds them.
      for (const size_t stop : {size_t{1}, all.size() / 2, all.size()}) {
        if (stop == 0 || stop > all.size()) continue;
        size_t handed = 0;
        const int64_t rest =
            library.recent(limit, filter, Library::kWholeText, [&](const Dictation& row) {
              EXPECT_EQ(row.seq, all[handed].seq);
              return ++handed < stop;
            });
        EXPECT_EQ(rest, static_cast<int64_t>(all.size() - stop))
            << described(filter, limit) << " stop " << stop;
      }
    }
  }
  EXPECT_GT(nonEmpty, 100);
}

// Tunings that send the search every way inside a window: the plain
// statement walked beside the list; the newest rows of the window read from
// it; the rarest word's match driving, its seqs checked against the list.
TEST(ListedWindow, SearchGivesThePlainRowsWhicheverSideDrives) {
  TempDir dir;
  const std::string path = lateImports(dir);
  const SearchTuning tunings[] = {SearchTuning{}, SearchTuning{4, -1, 5, 10, 1},
                                  SearchTuning{16, -1, 30, 50, 4}, SearchTuning{64, 1e9}};
  const char* const queries[] = {"the",        "drotor",     "meeting budget",
                                 "plan notes", "the drotor", "budget the plan"};
  int nonEmpty = 0;
  for (const SearchTuning& tuning : tunings) {
    Library library(path, tuning);
    for (const char* query : queries) {
      const std::string match = std::string(
                                    "seq IN (SELECT rowid FROM dictations_fts WHERE "
                                    "dictations_fts MATCH ") +
                                "'" + ftsQuery(query) + "')";
      const auto rows = storedRows(path, match);
      for (const RowFilter& filter : windows()) {
        for (const int64_t limit : {1, 7, 50}) {
          const auto expected = admitted(rows, filter, static_cast<size_t>(limit));
          ASSERT_EQ(seqsOf(library.search(query, limit, filter)), expected)
              << "[" << query << "] " << described(filter, limit);
          nonEmpty += expected.empty() ? 0 : 1;
        }
      }
    }
  }
  EXPECT_GT(nonEmpty, 500);
}

}  // namespace
