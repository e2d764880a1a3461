// The faster statements must give exactly the rows, in exactly the order, of
// the plain statements they stand in for. Each test runs both on fixtures
// built to tell them apart, and checks the library's own answers as well.
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/search/fts_query.h"
#include "library/statements.h"
#include "support/fixture.h"
#include "support/original_statements.h"
#include "text/folded.h"

using namespace parlino;

namespace {

// One row as `query` reads it, plus a tag telling a blob id from a text one.
struct Row {
  std::string idType;
  std::string id;
  double createdAt = 0;
  std::string text;
  std::optional<std::string> rawText;
  std::optional<std::string> appName;
  double duration = 0;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.idType << ":" << row.id << "@" << row.createdAt;
}

// A NaN double binds NULL.
using Value = std::variant<int64_t, double, std::string>;

class Database {
 public:
  explicit Database(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  }
  ~Database() { sqlite3_close(db_); }

  std::vector<Row> rows(const char* sql, const std::vector<Value>& values) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    for (size_t i = 0; i < values.size(); ++i) {
      const int position = static_cast<int>(i) + 1;
      if (const auto* integer = std::get_if<int64_t>(&values[i])) {
        sqlite3_bind_int64(statement, position, *integer);
      } else if (const auto* real = std::get_if<double>(&values[i])) {
        if (std::isnan(*real)) {
          sqlite3_bind_null(statement, position);
        } else {
          sqlite3_bind_double(statement, position, *real);
        }
      } else {
        const auto& text = std::get<std::string>(values[i]);
        sqlite3_bind_text(statement, position, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      }
    }
    std::vector<Row> out;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto text = [&](int column) -> std::optional<std::string> {
        const auto* bytes = sqlite3_column_text(statement, column);
        if (bytes == nullptr) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes),
                           static_cast<size_t>(sqlite3_column_bytes(statement, column)));
      };
      out.push_back({sqlite3_column_type(statement, 0) == SQLITE_BLOB ? "blob" : "text",
                     text(0).value_or(""), sqlite3_column_double(statement, 1),
                     text(2).value_or(""), text(3), text(4), sqlite3_column_double(statement, 5)});
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The library's records in the same shape; the blob tag cannot be seen there.
std::vector<Row> asRows(const std::vector<Dictation>& dictations) {
  std::vector<Row> out;
  for (const auto& d : dictations) {
    out.push_back({"", d.id, d.createdAt, d.text, d.rawText, d.appName, d.duration});
  }
  return out;
}

std::vector<Row> untagged(std::vector<Row> rows) {
  for (Row& row : rows) row.idType.clear();
  return rows;
}

std::vector<Value> foldedRangeValues(const std::string& id) {
  std::vector<Value> values;
  for (const auto& bound : statements::foldedIdBounds(id)) values.emplace_back(bound);
  values.emplace_back(id);
  return values;
}

// Every id of the fixture in several spellings, and ids that match nothing.
std::vector<std::string> idProbes(Database& db) {
  std::set<std::string> probes = {"",
                                  "ab",
                                  "AB",
                                  "aB",
                                  "abd",
                                  "ABCD",
                                  "a",
                                  "[",
                                  "_",
                                  "`",
                                  "a_c",
                                  "A_C",
                                  "a^C",
                                  "é1",
                                  "É1",
                                  "E1",
                                  "1234",
                                  "r001",
                                  "R600",
                                  "r601",
                                  "zZZ",
                                  "a{C",
                                  "A{C",
                                  "old IMPORT",
                                  "1234-ABCDEFX",
                                  "1234-abcdefx",
                                  std::string(300, '\xff')};
  for (const auto& row : db.rows("SELECT id, 0, '', NULL, NULL, 0 FROM dictations", {})) {
    std::string upper = row.id;
    std::string lower = row.id;
    std::string swapped = row.id;
    for (size_t i = 0; i < row.id.size(); ++i) {
      const char c = row.id[i];
      if (c >= 'a' && c <= 'z') upper[i] = static_cast<char>(c - 32), swapped[i] = upper[i];
      if (c >= 'A' && c <= 'Z') lower[i] = static_cast<char>(c + 32), swapped[i] = lower[i];
    }
    probes.insert({row.id, upper, lower, swapped});
  }
  return {probes.begin(), probes.end()};
}

std::string upperCasedForTest(const std::string& id) {
  // Enough for the fixture's ids: ASCII letters and é.
  std::string out;
  for (size_t i = 0; i < id.size(); ++i) {
    if (id.compare(i, 2, "é") == 0) {
      out += "É";
      ++i;
    } else {
      out += id[i] >= 'a' && id[i] <= 'z' ? static_cast<char>(id[i] - 32) : id[i];
    }
  }
  return out;
}

class Equivalence : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { path_ = buildLibrary(dir_.path(), {GetParam(), "equivalence.sql"}); }
  TempDir dir_;
  std::string path_;
};

TEST_P(Equivalence, FoldedIdRangesFindTheRowTheTableScanFindsFirst) {
  Database db(path_);
  const auto probes = idProbes(db);
  int found = 0;
  for (const auto& probe : probes) {
    const auto plain = db.rows(statements::byIdFolded, {probe});
    EXPECT_EQ(db.rows(statements::byIdFoldedRanges, foldedRangeValues(probe)), plain)
        << "id " << probe;
    found += !plain.empty();
  }
  // The fixture must actually exercise matches, several of them case variants.
  EXPECT_GT(found, 40);
  EXPECT_EQ(db.rows(statements::byIdFolded, {std::string("AB")}).at(0).idType, "blob");
}

TEST_P(Equivalence, DictationByIdAnswersAsTheFirstStatementThenTheTableScan) {
  Database db(path_);
  Library library(path_);
  for (const auto& probe : idProbes(db)) {
    auto expected = db.rows(statements::byId, {upperCasedForTest(probe)});
    if (expected.empty()) expected = db.rows(statements::byIdFolded, {probe});
    const auto got = library.dictation(probe);
    std::vector<Dictation> gotList;
    if (got) gotList.push_back(*got);
    EXPECT_EQ(asRows(gotList), untagged(expected)) << "id " << probe;
  }
}

TEST_P(Equivalence, SearchInRowidOrderMatchesSearchInSeqOrder) {
  Database db(path_);
  Library library(path_);
  for (const char* words : {"alpha", "beta", "alpha beta", "gamma", "row", "row 1", "epsilon",
                            "blob", "nothing", "al", "r", "delta"}) {
    const std::string expression = ftsQuery(words);
    for (const int64_t limit : {1, 2, 3, 10, 50, 1000}) {
      const auto plain = db.rows(original_statements::searchBySeq, {expression, limit});
      EXPECT_EQ(db.rows(statements::search, {expression, limit}), plain)
          << words << " limit " << limit;
      EXPECT_EQ(asRows(library.search(words, limit)), untagged(plain))
          << words << " limit " << limit;
    }
  }
}

// The rows of a time window as a full scan of the table finds them, newest
// first: the window compared as SQLite compares created_at.
constexpr const char* kRecentInWindowScan =
    "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
    "duration FROM dictations WHERE status = 'done' AND coalesce(nullif(final_text, ''), "
    "raw_text) IS NOT NULL AND (?1 IS NULL OR created_at >= ?1) AND (?2 IS NULL OR created_at < "
    "?2) ORDER BY seq DESC LIMIT ?3";

TEST_P(Equivalence, RecentInAWindowMatchesTheFullScan) {
  Database db(path_);
  Library library(path_);
  // Every stored time, a hair either side of it, and times beyond both ends;
  // the windows run from empty through a few rows to hundreds, open at
  // either end or closed.
  std::vector<std::optional<double>> bounds = {std::nullopt, -1e300, 0.0, 1e300};
  for (const auto& row : db.rows("SELECT '', created_at, '', NULL, NULL, 0 FROM dictations "
                                 "WHERE created_at IS NOT NULL GROUP BY created_at",
                                 {})) {
    bounds.insert(bounds.end(), {row.createdAt, std::nextafter(row.createdAt, -1e300),
                                 std::nextafter(row.createdAt, 1e300)});
  }
  const auto value = [](std::optional<double> bound) -> Value { return bound.value_or(NAN); };
  size_t largest = 0;
  int closed = 0;
  for (size_t i = 0; i < bounds.size(); ++i) {
    // Each start with no end and with ends a few times, and many times, on.
    for (const size_t step :
         {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{40}, size_t{300}}) {
      const size_t j = step == 0 ? 0 : i + step;
      if (j >= bounds.size()) break;
      RowFilter filter;
      filter.since = bounds[i];
      filter.until = bounds[j];
      for (const int64_t limit : {1, 3, 50}) {
        const auto plain =
            db.rows(kRecentInWindowScan, {value(bounds[i]), value(bounds[j]), limit});
        EXPECT_EQ(asRows(library.recent(limit, filter)), untagged(plain))
            << "since " << bounds[i].value_or(NAN) << " until " << bounds[j].value_or(NAN)
            << " limit " << limit;
        largest = std::max(largest, plain.size());
        closed += bounds[j] && !plain.empty() ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(largest, 50u);
  EXPECT_GT(closed, 100);
}

TEST_P(Equivalence, RecentTellsRowsWithATextByTypeAsTheFirstStatementDid) {
  Database db(path_);
  Library library(path_);
  for (const int64_t limit : {1, 3, 50}) {
    EXPECT_EQ(asRows(library.recent(limit, std::nullopt)),
              untagged(db.rows(original_statements::recent, {limit})))
        << "limit " << limit;
  }
}

// A listing handed its rows one at a time stops where it is told to, and
// counts the rows it leaves out as the whole listing would have held them,
// whatever narrows it.
TEST_P(Equivalence, RecentHandedOutOneAtATimeCountsWhatItLeavesOut) {
  Library library(path_);
  const auto before = library.dictation("a]c");
  ASSERT_TRUE(before.has_value());
  struct Case {
    const char* name;
    RowFilter filter;
  };
  std::vector<Case> cases = {{"no filter", {}}};
  for (const double since : {-1e300, 1003.0, 1005.5, 1e300}) {
    RowFilter filter;
    filter.since = since;
    cases.push_back({"window", filter});
  }
  RowFilter app;
  app.appFolded = foldedForComparison("Mail");
  cases.push_back({"app", app});
  RowFilter page;
  page.belowSeq = before->seq;
  cases.push_back({"page", page});
  RowFilter pageInWindow = page;
  pageInWindow.since = 1002.0;
  cases.push_back({"page in a window", pageInWindow});
  for (const auto& c : cases) {
    for (const int64_t limit : {1, 3, 50}) {
      const auto all = asRows(library.recent(limit, c.filter));
      for (size_t stop = 1; stop <= all.size(); ++stop) {
        std::vector<Dictation> handed;
        const int64_t rest =
            library.recent(limit, c.filter, Library::kWholeText, [&](const Dictation& row) {
              handed.push_back(row);
              return handed.size() < stop;
            });
        const auto expected = std::vector<Row>(all.begin(), all.begin() + stop);
        EXPECT_EQ(asRows(handed), expected) << c.name << " limit " << limit << " stop " << stop;
        EXPECT_EQ(rest, static_cast<int64_t>(all.size() - stop))
            << c.name << " limit " << limit << " stop " << stop;
      }
    }
  }
}

// The desktop app's schema (indexes on id and created_at), and one without
// them, where the library must keep to the plain statements.
INSTANTIATE_TEST_SUITE_P(Schemas, Equivalence, testing::Values("schema.sql", "schema_plain.sql"),
                         [](const auto& schema) {
                           return std::string(schema.param) == "schema.sql" ? "Indexed" : "Plain";
                         });

TEST(FoldedIdRanges, CoverEveryCaseVariantOfTheLeadingLetters) {
  const auto bounds = statements::foldedIdRanges("a1b-c_d");
  // Three leading letters: eight ranges, the rest of the id spanning from its
  // upper-case to its lower-case form.
  std::set<std::pair<std::string, std::string>> ranges;
  for (size_t i = 0; i < bounds.size(); i += 2) ranges.insert({bounds[i], bounds[i + 1]});
  EXPECT_EQ(ranges, (std::set<std::pair<std::string, std::string>>{
                        {"A1B-C_D", "A1B-C_d"},
                        {"A1B-c_D", "A1B-c_d"},
                        {"A1b-C_D", "A1b-C_d"},
                        {"A1b-c_D", "A1b-c_d"},
                        {"a1B-C_D", "a1B-C_d"},
                        {"a1B-c_D", "a1B-c_d"},
                        {"a1b-C_D", "a1b-C_d"},
                        {"a1b-c_D", "a1b-c_d"},
                    }));
  // No letter at all: the one exact id.
  for (const auto& bound : statements::foldedIdRanges("12_3")) EXPECT_EQ(bound, "12_3");
}

TEST(FoldedIdBounds, StayShortForALongIdAndHoldEveryIdItsRangesHold) {
  const std::string id = "aBc" + std::string(1 << 20, '-') + "xYz";
  const auto bounds = statements::foldedIdBounds(id);
  const auto exact = statements::foldedIdRanges(id);
  for (size_t i = 0; i < bounds.size(); i += 2) {
    EXPECT_LE(bounds[i].size(), statements::kFoldedBoundBytes);
    EXPECT_LE(bounds[i + 1].size(), statements::kFoldedBoundBytes);
    EXPECT_LE(bounds[i], exact[i]);
    EXPECT_GT(bounds[i + 1], exact[i + 1]);
  }
  // Short ids keep their exact ranges.
  EXPECT_EQ(statements::foldedIdBounds("a1b-c_d"), statements::foldedIdRanges("a1b-c_d"));
}

}  // namespace
