#include "library/overview.h"

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/mcp_error.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

// Days of January 2025 in UTC, the buckets of these tests.
constexpr double kJan1 = 1735689600.0;
constexpr double kDay = 86400.0;

// The library of these tests, one row a line: seq order and time order
// disagree (seq 6 was imported late with an early date), one row is
// unfinished, one has no app, one a text only in its raw transcript.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, duration, status) VALUES
  ('A1', 1735689600 + 3600,   'Migration plan for Northwind.', NULL, 'Slack', 30, 'done'),
  ('A2', 1735689600 + 7200,   'Northwind invoice sent.',       NULL, 'Mail',  45, 'done'),
  ('A3', 1735776000 + 3600,   'Lunch with the team.',          NULL, 'Slack', 15, 'done'),
  ('A4', 1735776000 + 50000,  'Migration done for Northwind.', NULL, NULL,    60, 'done'),
  ('A5', 1735862400 + 100,    'Draft of the migration.',       NULL, 'Slack', 20, 'failed'),
  ('A6', 1735689600 + 10,     '', 'northwind call notes',            'Notes', 90, 'done'),
  ('A7', 1735948800 + 20000,  'Invoice question.',             NULL, 'mail',  30, 'done');
)sql";

// One request told twice: as the filter and query handed to the library, and as an SQL condition.
// The two must select the same rows, so change them together.
struct OverviewCase {
  const char* name;
  RowFilter filter;
  std::optional<std::string> query;
  // What plain SQL counts as the same rows.
  const char* where;
};

// The status condition is added here, so `where` leaves it out. The text is joined with a bare
// AND: a condition with OR at its top level needs its own parentheses, or unfinished rows would be
// counted.
int64_t sqlCount(const std::string& path, const std::string& where) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT count(*) FROM dictations WHERE status = 'done' AND " + where;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  // A failed step gives -1, which no real count equals, so the comparison in the caller fails too.
  const int64_t count =
      sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  // The statement goes first, since sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

std::vector<double> januaryDays(int days) {
  std::vector<double> edges;
  // The closing edge is included: 5 days give 6 edges and so 5 buckets.
  for (int day = 0; day <= days; ++day) edges.push_back(kJan1 + day * kDay);
  return edges;
}

// Days in UTC, and buckets of `days` of them from January 1st.
OverviewCalendar utcDays(int days = 5) {
  OverviewCalendar calendar;
  calendar.dayOf = [](double at) {
    const double start = std::floor(at / kDay) * kDay;
    return LocalDay{start, start + kDay};
  };
  calendar.edgesFor = [days](double, double) { return januaryDays(days); };
  return calendar;
}

class OverviewTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = buildLibrary(dir_.path(), {"schema.sql"});
    runSql(path_, kRows);
  }
  TempDir dir_;
  std::string path_;
};

// The start is inclusive and the end exclusive, as the >= and < in the cases' SQL show; an absent
// bound leaves that side open.
RowFilter window(std::optional<double> since, std::optional<double> until) {
  RowFilter filter;
  filter.since = since;
  filter.until = until;
  return filter;
}

// Takes the name already in lower case: "mail" has to find both 'Mail' (A2) and 'mail' (A7).
RowFilter ofApp(const char* folded) {
  RowFilter filter;
  filter.appFolded = folded;
  return filter;
}

}  // namespace

TEST_F(OverviewTest, CountsAndBucketsAreThoseOfPlainSql) {
  const OverviewCase cases[] = {
      {"everything", {}, std::nullopt, "1"},
      {"a window", window(kJan1 + 3000, kJan1 + 2 * kDay), std::nullopt,
       "created_at >= 1735692600 AND created_at < 1735862400"},
      {"from a start", window(kJan1 + kDay, std::nullopt), std::nullopt,
       "created_at >= 1735776000"},
      {"up to an end", window(std::nullopt, kJan1 + kDay), std::nullopt, "created_at < 1735776000"},
      {"an app in any case", ofApp("mail"), std::nullopt, "lower(app_name) = 'mail'"},
      {"words", {}, "northwind", "final_text || coalesce(raw_text, '') LIKE '%northwind%'"},
      {"words in a window", window(kJan1 + 5000, std::nullopt), "northwind",
       "final_text || coalesce(raw_text, '') LIKE '%northwind%' AND created_at >= 1735694600"},
      {"nothing", window(kJan1 + 40 * kDay, std::nullopt), std::nullopt,
       "created_at >= 1739145600"},
  };
  Library library(path_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OverviewRequest request;
    request.filter = c.filter;
    request.query = c.query;
    const Overview overview = library.overview(request, utcDays());
    EXPECT_EQ(overview.dictations, sqlCount(path_, c.where));
    if (overview.dictations == 0) continue;
    ASSERT_EQ(overview.buckets.size(), 5u);
    for (int day = 0; day < 5; ++day) {
      const std::string bucket = " AND created_at >= " + std::to_string(kJan1 + day * kDay) +
                                 " AND created_at < " + std::to_string(kJan1 + (day + 1) * kDay);
      EXPECT_EQ(overview.buckets[static_cast<size_t>(day)], sqlCount(path_, c.where + bucket))
          << "day " << day;
    }
    EXPECT_EQ(overview.sampled, overview.dictations);
  }
}

TEST_F(OverviewTest, ReadsTheRowsItCounts) {
  Library library(path_);
  double first = 0;
  double last = 0;
  OverviewCalendar calendar = utcDays();
  calendar.edgesFor = [&](double from, double to) {
    first = from;
    last = to;
    return januaryDays(5);
  };
  const Overview overview = library.overview({}, calendar);
  EXPECT_EQ(first, kJan1 + 10);
  EXPECT_EQ(last, 1735948800 + 20000);
  ASSERT_TRUE(overview.first && overview.last);
  EXPECT_EQ(overview.first->id, "A6");
  EXPECT_EQ(overview.last->id, "A7");
  // The failed row is no part of it: 30 + 45 + 15 + 60 + 90 + 30 seconds.
  EXPECT_EQ(overview.seconds, 270);
  // Tokens of the text each shows: 4 + 3 + 4 + 4 + 3 + 2.
  EXPECT_EQ(overview.words, 20);
  std::map<std::string, int64_t> apps(overview.apps.begin(), overview.apps.end());
  EXPECT_EQ(apps, (std::map<std::string, int64_t>{
                      {"", 1}, {"Mail", 1}, {"Notes", 1}, {"Slack", 2}, {"mail", 1}}));
  EXPECT_EQ(overview.times.size(), 6u);
  // Held by four of six rows, in two spellings, dictated capitalised more often.
  ASSERT_FALSE(overview.standout.empty());
  bool northwind = false;
  for (const auto& word : overview.standout) {
    EXPECT_NE(word.spelling, "the");  // a function word
    if (word.spelling == "Northwind") {
      northwind = true;
      EXPECT_EQ(word.count, 4);
    }
  }
  EXPECT_TRUE(northwind);
}

TEST_F(OverviewTest, PastTheBudgetReadsAnEvenSampleAndStillCountsEveryRow) {
  Library library(path_);
  for (const int64_t budget : {1, 2, 4, 5}) {
    SCOPED_TRACE(budget);
    OverviewRequest request;
    request.rowBudget = budget;
    const Overview overview = library.overview(request, utcDays());
    EXPECT_EQ(overview.dictations, 6);
    EXPECT_EQ(overview.sampled, budget);
    EXPECT_EQ(static_cast<int64_t>(overview.times.size()), budget);
    int64_t bucketed = 0;
    for (const int64_t count : overview.buckets) bucketed += count;
    EXPECT_EQ(bucketed, 6);
  }
}

TEST_F(OverviewTest, WordsWithNothingToMatchMatchNoRow) {
  Library library(path_);
  OverviewRequest request;
  request.query = "!!";
  EXPECT_EQ(library.overview(request, utcDays()).dictations, 0);
}

TEST_F(OverviewTest, DaysFallInTheBucketsThatHoldThem) {
  // Buckets of two and three days: each day's rows, in seq order or not,
  // in the one bucket that holds the day.
  const std::vector<double> edges = {kJan1, kJan1 + 2 * kDay, kJan1 + 5 * kDay};
  OverviewCalendar calendar = utcDays();
  calendar.edgesFor = [&](double, double) { return edges; };
  Library library(path_);
  const Overview overview = library.overview({}, calendar);
  ASSERT_EQ(overview.buckets.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(overview.buckets[i],
              sqlCount(path_, "created_at >= " + std::to_string(edges[i]) + " AND created_at < " +
                                  std::to_string(edges[i + 1])))
        << "bucket " << i;
  }
}

TEST_F(OverviewTest, WhatFailsWhileCountingIsWhatTheCallerSees) {
  // The rows are counted within SQLite's own call; what fails there must
  // come out as itself, not as a failed statement.
  OverviewCalendar calendar = utcDays();
  calendar.dayOf = [](double) -> LocalDay { throw MCPError::invalidParams("no such day"); };
  Library library(path_);
  try {
    library.overview({}, calendar);
    FAIL() << "no error";
  } catch (const MCPError& error) {
    EXPECT_STREQ(error.what(), "no such day");
  }
  // And the library reads on afterwards.
  EXPECT_EQ(library.overview({}, utcDays()).dictations, 6);
}
