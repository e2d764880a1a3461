// The fast search against the plain statement: generated libraries and
// thousands of generated queries, both paths, the same ids in the same
// order. Small work budgets make a small library take every path the fast
// search has (sample, driving words, newest rows, fallback).

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/search/closest_policy.h"
#include "library/search/fts_query.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/search_statements.h"
#include "library/search/search_terms.h"
#include "support/fixture.h"
#include "support/search_paths.h"
#include "text/folded.h"
#include "text/utf8.h"

using namespace parlino;

namespace {

// Words for dictations and queries alike: common and rare words, one-letter
// words, case variants, accents precomposed and combining, other scripts,
// digits and fractions, joiners, ligatures, words FTS5 would read as syntax.
const std::vector<std::string> kWords = {
    "the",        "to",         "a",          "I",         "and",      "of",      "in",
    "for",        "it",         "we",         "need",      "meeting",  "Meeting", "MEETING",
    "client",     "update",     "project",    "say",       "said",     "plan",    "next",
    "week",       "drotor",     "belbel",     "belbelcla", "café",     "cafe",    "CAFÉ",
    "cafe\u0301", "Zürich",     "zurich",     "über",      "uber",     "Straße",  "strasse",
    "déjà",       "naïve",      "Łódź",       "lodz",      "İstanbul", "ǅ",       "ﬁle",
    "Москва",     "москва",     "東京",       "会議",      "日本語",   "Q3",      "2024",
    "1st",        "½",          "x",          "j",         "k",        "e",       "n",
    "o'clock",    "e-mail",     "snake_case", "a\u200db",  "a\u200d",  "\u24d0",  "NEAR",
    "AND",        "OR",         "NOT",        "kalo",      "renmi",    "zu",      "el",
    "ka",         "deployment", "Deploy",     "release"};

// Pieces only a query holds: stray marks and syntax around words.
const std::vector<std::string> kQueryOnly = {
    "\u0301", "\"", "*",      "(",      ")",      ":",
    "^",      "-",  "\u200d", "\u200c", "\u2060", "a\u200da\u200da\u200da"};

// Word i with probability falling steeply with i, so a few words are in
// most rows and most words in few.
const std::string& skewedWord(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double u = unit(random);
  return kWords[static_cast<size_t>(u * u * u * static_cast<double>(kWords.size()))];
}

std::string sqlQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string dictationText(std::mt19937& random) {
  std::string text;
  const int words = 1 + static_cast<int>(random() % 25);
  for (int w = 0; w < words; ++w) {
    if (w > 0) text += random() % 9 == 0 ? ", " : " ";
    text += skewedWord(random);
  }
  return text;
}

// The app of dictation i, as SQL: names that differ only in case or in
// composition, an empty one and none.
std::string appOf(int i) {
  static const char* const kApps[] = {"'Slack'", "'slack'", "'Café'", "'Café'",
                                      "''",      "NULL",    "'Mail'"};
  return kApps[i % std::size(kApps)];
}

// A library of `rows` dictations; about one in ten not finished, some
// without final text, some whose raw text says something else.
std::string generatedLibrary(const TempDir& dir, int rows, unsigned seed,
                             const std::string& schema = "schema.sql") {
  std::mt19937 random(seed);
  std::string sql = "BEGIN;";
  for (int i = 0; i < rows; ++i) {
    const std::string text = dictationText(random);
    const unsigned kind = random() % 10;
    const std::string finalText = kind == 0 ? "NULL" : kind == 1 ? "''" : sqlQuoted(text);
    const std::string rawText = kind < 3 ? sqlQuoted(dictationText(random)) : sqlQuoted(text);
    const char* status = random() % 10 == 0 ? "'recording'" : "'done'";
    sql +=
        "INSERT INTO dictations (id, created_at, final_text, raw_text, status, app_name) "
        "VALUES ('id" +
        std::to_string(i) + "', " + std::to_string(1700000000 + i) + ", " + finalText + ", " +
        rawText + ", " + status + ", " + appOf(i) + ");";
  }
  sql += "COMMIT;";
  const std::string path = buildLibrary(dir.path(), {schema});
  runSql(path, sql);
  return path;
}

std::string generatedQuery(std::mt19937& random) {
  std::string query;
  const int words = 1 + static_cast<int>(random() % 14);
  for (int w = 0; w < words; ++w) {
    if (w > 0) {
      const unsigned joint = random() % 8;
      query += joint == 0 ? "\u200d" : joint == 1 ? "-" : " ";
    }
    std::string word = random() % 10 == 0  ? kQueryOnly[random() % kQueryOnly.size()]
                       : random() % 3 == 0 ? kWords[random() % kWords.size()]
                                           : skewedWord(random);
    // Cut to a prefix now and then, sometimes inside a character.
    if (random() % 5 == 0 && word.size() > 2) word.resize(1 + random() % (word.size() - 1));
    query += word;
  }
  return query;
}

// The plain statement on ftsQuery's expression, as every search ran before
// tokens were counted.
std::vector<int64_t> searchAsBefore(sqlite3* db, const std::string& text, int64_t limit) {
  const std::string expression = ftsQuery(text);
  std::vector<int64_t> seqs;
  if (expression.empty()) return seqs;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, statements::searchSeqs, -1, &statement, nullptr), SQLITE_OK);
  sqlite3_bind_text(statement, 1, expression.data(), static_cast<int>(expression.size()),
                    SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement, 2, limit);
  while (sqlite3_step(statement) == SQLITE_ROW) seqs.push_back(sqlite3_column_int64(statement, 0));
  sqlite3_finalize(statement);
  return seqs;
}

// Under AddressSanitizer every search costs several times as much; a quarter
// of the queries keeps the sanitized suite quick, and the release suite runs
// them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kQueryShare = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kQueryShare = 4;
#else
constexpr int kQueryShare = 1;
#endif
#else
constexpr int kQueryShare = 1;
#endif

struct Case {
  const char* name;
  int rows;
  int queries;
  SearchTuning tuning;
};

class SearchEquivalence : public ::testing::TestWithParam<Case> {};

TEST_P(SearchEquivalence, FastPathGivesThePlainStatementsRows) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = generatedLibrary(dir, c.rows, 7);
  Library library(path, c.tuning);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  const FtsTokenizer* tokenizer = library.searcher().tokenizer();
  ASSERT_NE(tokenizer, nullptr);

  std::mt19937 random(11);
  int compared = 0;
  int nonEmpty = 0;
  const int queries = c.queries / kQueryShare;
  for (int i = 0; i < queries; ++i) {
    const std::string query = generatedQuery(random);
    const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
    const auto fast = searchSeqs(library, query, limit, SearchPath::kChosen);
    const auto plain = searchSeqs(library, query, limit, SearchPath::kPlain);
    ASSERT_EQ(fast, plain) << "query [" << query << "] limit " << limit;
    nonEmpty += fast.empty() ? 0 : 1;
    // Under twelve tokens nothing is cut, so the rows are those of the
    // statement as it always ran.
    int tokens = 0;
    for (const auto& term : searchTerms(query, *tokenizer)) {
      tokens += std::max<int>(1, static_cast<int>(term.tokens.size()));
    }
    if (tokens < kMaxSearchTokens) {
      ASSERT_EQ(fast, searchAsBefore(db, query, limit)) << "query [" << query << "]";
      ++compared;
    }
  }
  sqlite3_close(db);
  // The generator must give both kinds, or the comparison proves little.
  EXPECT_GT(nonEmpty, queries / 5);
  EXPECT_GT(compared, queries / 3);
}

// Whether a finished row matches `expression`.
bool finishedRowMatches(sqlite3* db, const std::string& expression) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(
      sqlite3_prepare_v2(db,
                         "SELECT 1 FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid "
                         "WHERE dictations_fts MATCH ? AND d.status = 'done' LIMIT 1",
                         -1, &statement, nullptr),
      SQLITE_OK);
  sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  return found;
}

// The FTS5 expression the closest matches rank by for the words they name:
// each word as a prefix, and its porter stem as a prefix unless the stem is
// the word, or shorter than three letters; a stem that begins the word
// stands alone, since it matches all the word does. A short word is its
// forms whole (shortWordForms), where a finished row holds one.
std::string closestExpression(sqlite3* db, Library& library,
                              const std::vector<std::string>& words) {
  const FtsTokenizer* tokenizer = library.searcher().tokenizer();
  const FtsTokenizer* stemmer = library.searcher().stemmer();
  std::string expression;
  const auto add = [&](const SearchTerm& term) {
    if (!expression.empty()) expression += " OR ";
    expression += matchExpression(std::span<const SearchTerm>(&term, 1));
  };
  for (const std::string& word : words) {
    for (const SearchTerm& term : searchTerms(word, *tokenizer)) {
      if (term.tokens.size() == 1 && codePoints(term.tokens[0]).size() < kShortWordLetters) {
        std::string whole;
        for (const std::string& form : shortWordForms(term.tokens[0])) {
          const SearchTerm exact{
              .text = form, .tokens = {form}, .ends = {form.size()}, .exact = true};
          if (!whole.empty()) whole += " OR ";
          whole += matchExpression(std::span<const SearchTerm>(&exact, 1));
        }
        if (finishedRowMatches(db, whole)) {
          if (!expression.empty()) expression += " OR ";
          expression += whole;
          continue;
        }
      }
      struct Stems final : FtsTokenizer::Sink {
        std::vector<std::string> stems;
        bool token(std::string_view token, int, int) override {
          stems.emplace_back(token);
          return true;
        }
      } sink;
      if (term.tokens.size() == 1) stemmer->tokenize(term.tokens[0], FTS5_TOKENIZE_QUERY, sink);
      // The stem as matched: a "y" after a vowel given back (stemPrefix).
      const std::string stem = sink.stems.size() == 1 && sink.stems[0].size() >= 3
                                   ? stemPrefix(term.tokens[0], sink.stems[0])
                                   : std::string();
      if (stem.empty() || stem == term.tokens[0]) {
        add(term);
        continue;
      }
      if (!term.tokens[0].starts_with(stem)) add(term);
      add({.text = stem, .tokens = {stem}, .ends = {stem.size()}});
    }
  }
  return expression;
}

// The ids of the finished rows FTS5 matches for `words` (closestExpression),
// best first by bm25, newest first among equals; with `byWordsHeld`, those
// holding more of the words first, each word's forms matched on their own,
// the words that ask after something said ("say") not counted; then those
// holding more of them as asked, each matched whole.
std::vector<std::string> rankedIds(sqlite3* db, Library& library,
                                   const std::vector<std::string>& words, int64_t limit,
                                   bool byWordsHeld = true) {
  const std::string expression = closestExpression(db, library, words);
  std::string held;
  std::string asked;
  std::vector<std::string> each;
  std::vector<std::string> wholes;
  const std::string in =
      " + (f.rowid IN (SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ?))";
  if (byWordsHeld) {
    for (const std::string& word : words) {
      if (isAskingWord(word)) continue;
      each.push_back(closestExpression(db, library, {word}));
      held += in;
      std::vector<SearchTerm> terms = searchTerms(word, *library.searcher().tokenizer());
      if (terms.size() != 1 || terms.front().tokens.size() != 1) continue;
      terms.front().exact = true;
      wholes.push_back(matchExpression(terms));
      asked += in;
    }
  }
  const std::string sql =
      "SELECT d.id FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid WHERE "
      "dictations_fts MATCH ? AND d.status = 'done' ORDER BY " +
      (held.empty() ? std::string() : "0" + held + " DESC, ") +
      (asked.empty() ? std::string() : "0" + asked + " DESC, ") +
      "bm25(dictations_fts), f.rowid DESC LIMIT ?";
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
  sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
  int at = 2;
  for (const std::string& word : each) {
    sqlite3_bind_text(statement, at++, word.c_str(), -1, SQLITE_TRANSIENT);
  }
  for (const std::string& whole : wholes) {
    sqlite3_bind_text(statement, at++, whole.c_str(), -1, SQLITE_TRANSIENT);
  }
  sqlite3_bind_int64(statement, at, limit);
  std::vector<std::string> ids;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  return ids;
}

// The closest matches of generated queries against FTS5's own ranking: the
// rows that bm25 over the words they name ranks first, newest first among
// equals, from the plain FTS5 statement; with `byWordsHeld`, those holding
// more of the words first (each word's forms matched on their own), as the
// search ranks where the index keeps row sizes. Each word named is one of
// the question's, or the term one was read as. A question that names a kind
// of app ("e-mail") weighs apps, which FTS5 knows nothing of, and is not
// compared.
// Enough queries must get closest matches for the comparison to tell anything.
void expectFts5Ranking(const std::string& path, const SearchTuning& tuning, int queries,
                       bool byWordsHeld = true) {
  Library library(path, tuning);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::mt19937 random(13);
  int closest = 0;
  for (int i = 0; i < queries; ++i) {
    const std::string query = generatedQuery(random);
    const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
    const SearchResult result = library.searchOrClosest(query, limit);
    if (!result.closest || result.closest->used.empty()) continue;
    if (!result.closest->apps.empty()) continue;
    ++closest;
    const std::string expression = closestExpression(db, library, result.closest->used);
    const std::vector<std::string> expected =
        rankedIds(db, library, result.closest->used, limit, byWordsHeld);
    std::vector<std::string> ids;
    for (const Dictation& dictation : result.dictations) ids.push_back(dictation.id);
    ASSERT_EQ(ids, expected) << "query [" << query << "] limit " << limit << " expression ["
                             << expression << "]";
  }
  sqlite3_close(db);
  EXPECT_GT(closest, queries / 20);
}

// Budgets no query reaches: every word the closest matches name is ranked;
// and no near-copies folded, so that every row ranked is shown.
SearchTuning rankingEveryWord(SearchTuning tuning) {
  tuning.closestFoldRows = 0;
  tuning.closestTellingShare = 1;
  tuning.closestAskedShare = 1;
  tuning.closestCommonPages = 1e9;
  tuning.closestRankPages = 1e9;
  tuning.closestUnreadPages = 1e9;
  tuning.closestCommonRows = std::numeric_limits<int>::max();
  tuning.closestReadRows = std::numeric_limits<int>::max();
  tuning.lonePages = 0;
  return tuning;
}

// Where no word is too common to rank by, the closest matches are the rows
// FTS5's bm25 ranks first, though the search scores only the rows that can
// still make the answer.
TEST_P(SearchEquivalence, ClosestMatchesAreTheRowsBm25RanksFirst) {
  const Case& c = GetParam();
  TempDir dir;
  expectFts5Ranking(generatedLibrary(dir, c.rows, 7), rankingEveryWord(c.tuning),
                    c.queries / kQueryShare / 2);
}

// Every form's rows read inside one call of the ranking's function, or
// every one stepped through: the same rows, in FTS5's order.
TEST(SearchEquivalenceReadingForms, ClosestMatchesAreTheRowsBm25RanksFirst) {
  TempDir dir;
  const std::string path = generatedLibrary(dir, 1500, 7);
  for (const double walkPages : {-1.0, 1e9}) {
    SearchTuning tuning;
    tuning.closestWalkPages = walkPages;
    expectFts5Ranking(path, rankingEveryWord(tuning), 200 / kQueryShare);
  }
}

// An index without row sizes leaves the ranking to FTS5 itself.
TEST(SearchEquivalenceWithoutRowSizes, ClosestMatchesAreTheRowsBm25RanksFirst) {
  TempDir dir;
  expectFts5Ranking(generatedLibrary(dir, 1500, 7, "schema_without_sizes.sql"),
                    rankingEveryWord({}), 500 / kQueryShare, false);
}

// Closest matches against FTS5's bm25 with as many candidate rows as either
// side of each budget: "budget" in `budgetRows` rows and one more, the oldest
// twenty short and the rest long (bm25 ranks the short ones first, and the
// newest rows promise as much as they), "review" in three. A word in too
// many rows is left out of the score, and one past the rows read (which
// word's rows are read first is the index's affair); the ranking is then
// bm25's over the other alone. Otherwise it is bm25's over both, however
// many rows there are to score.
TEST(SearchEquivalenceAtTheBudgets, ClosestMatchesAreBm25sOnBothSidesOfEach) {
  enum Ranked { kBoth, kReview, kEither };
  struct Budget {
    const char* what;
    int budgetRows;
    int commonRows;
    int readRows;
    Ranked ranked;
  };
  const SearchTuning defaults;
  const Budget cases[] = {
      {"fewer than 2,000 rows to score", 1990, defaults.closestCommonRows, defaults.closestReadRows,
       kBoth},
      {"more than 2,000 rows to score", 2010, defaults.closestCommonRows, defaults.closestReadRows,
       kBoth},
      {"a word in as many rows as may rank", 49, 50, defaults.closestReadRows, kBoth},
      {"a word in one row too many to rank", 50, 50, defaults.closestReadRows, kReview},
      {"rows read up to the last", 49, 1000, 53, kBoth},
      {"one row read too many", 50, 1000, 53, kEither},
  };
  for (const Budget& c : cases) {
    TempDir dir;
    std::string sql = "BEGIN;";
    for (int i = 0; i < c.budgetRows; ++i) {
      const std::string text =
          i < 20 ? "budget" : "budget notes for the year, with the numbers and the plan for them";
      sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('b" +
             std::to_string(i) + "', " + std::to_string(1700000000 + i) + ", '" + text +
             "', 'done');";
    }
    for (const char* text : {"review of the week", "budget review", "review"}) {
      sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('" +
             std::string(text) + "', 1800000000, '" + text + "', 'done');";
    }
    sql += "COMMIT;";
    const std::string path = buildLibrary(dir.path(), {"schema.sql"});
    runSql(path, sql);
    SearchTuning tuning;
    tuning.closestCommonRows = c.commonRows;
    tuning.closestReadRows = c.readRows;
    // The many rows of "budget" are near-copies of each other, and in most
    // rows: here each word held counts, as the reference counts them.
    tuning.closestFoldRows = 0;
    tuning.closestTellingShare = 1;
    tuning.closestAskedShare = 1;
    Library library(path, tuning);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const int64_t limit : {1, 10, 30}) {
      const SearchResult result = library.searchOrClosest("budget review zqxj", limit);
      ASSERT_TRUE(result.closest) << c.what;
      std::vector<std::string> ids;
      for (const Dictation& dictation : result.dictations) ids.push_back(dictation.id);
      // The words held are counted among those ranked.
      const auto bm25 = [&](const std::vector<std::string>& words) {
        return rankedIds(db, library, words, limit);
      };
      const std::string what = std::string(c.what) + ", limit " + std::to_string(limit);
      if (c.ranked == kBoth) {
        EXPECT_EQ(ids, bm25({"budget", "review"})) << what;
      } else if (c.ranked == kReview) {
        EXPECT_EQ(ids, bm25({"review"})) << what;
      } else {
        EXPECT_TRUE(ids == bm25({"review"}) || ids == bm25({"budget"})) << what;
      }
    }
    sqlite3_close(db);
  }
}

// The finished rows of `path` that each expression matches, by seq.
std::vector<std::vector<int64_t>> rowsOfEach(sqlite3* db, const std::vector<std::string>& each) {
  std::vector<std::vector<int64_t>> rows;
  for (const std::string& expression : each) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT f.rowid FROM dictations_fts f JOIN dictations d ON d.seq "
                                 "= f.rowid WHERE dictations_fts MATCH ? AND d.status = 'done' "
                                 "ORDER BY f.rowid",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    rows.emplace_back();
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.back().push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  return rows;
}

// Where every word is too common to rank by, the closest matches are the
// rows holding the most of the words, newest first among as many: over the
// whole library when the answer says nothing more; otherwise those holding
// all from the whole library (or not), and the others from the newest rows
// it names. Row i has seq i + 1.
TEST_P(SearchEquivalence, ClosestMatchesOfCommonWordsHoldTheMostOfThem) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = generatedLibrary(dir, c.rows, 7);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // The rows holding every word found through FTS5, or left to the newest.
  for (const double holdingPages : {8192.0, -1.0}) {
    SearchTuning tuning = c.tuning;
    tuning.closestCommonPages = -1;
    tuning.closestUnreadPages = -1;
    tuning.closestScanRows = 200;
    tuning.closestHoldingPages = holdingPages;
    Library library(path, tuning);
    std::mt19937 random(19);
    int closest = 0;
    int partial = 0;
    const int queries = c.queries / kQueryShare / 4;
    for (int i = 0; i < queries; ++i) {
      const std::string query = generatedQuery(random);
      const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
      const SearchResult result = library.searchOrClosest(query, limit);
      if (!result.closest || result.closest->used.empty()) continue;
      ++closest;
      ASSERT_TRUE(result.closest->byWordsHeld) << query;
      const ByWordsHeld& how = *result.closest->byWordsHeld;
      std::vector<std::string> each;
      for (const std::string& word : result.closest->used) {
        each.push_back(closestExpression(db, library, {word}));
      }
      const std::vector<std::vector<int64_t>> rows = rowsOfEach(db, each);
      // Words held by each finished row that holds any.
      std::map<int64_t, int> held;
      for (const auto& list : rows) {
        for (const int64_t seq : list) ++held[seq];
      }
      const int all = static_cast<int>(rows.size());
      const auto byHeld = [&](std::vector<std::pair<int, int64_t>> scored) {
        std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
          return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        std::vector<int64_t> seqs;
        for (const auto& [count, seq] : scored) seqs.push_back(seq);
        return seqs;
      };
      std::vector<std::pair<int, int64_t>> whole;
      std::vector<std::pair<int, int64_t>> newest;
      for (const auto& [seq, count] : held) {
        whole.emplace_back(count, seq);
        const bool inWindow = seq > c.rows - 200;
        if (inWindow && (!how.wholeLibrary || count < all)) newest.emplace_back(count, seq);
      }
      std::vector<int64_t> expected;
      if (!how.newestScanned) {
        expected = byHeld(whole);
      } else {
        ++partial;
        if (how.wholeLibrary) {
          std::vector<std::pair<int, int64_t>> holdingAll;
          for (const auto& [count, seq] : whole) {
            if (count == all) holdingAll.emplace_back(count, seq);
          }
          expected = byHeld(holdingAll);
        }
        for (const int64_t seq : byHeld(newest)) expected.push_back(seq);
        EXPECT_EQ(*how.newestScanned, 200) << query;
      }
      if (static_cast<int64_t>(expected.size()) > limit) expected.resize(limit);
      std::vector<int64_t> seqs;
      for (const Dictation& dictation : result.dictations) seqs.push_back(dictation.seq);
      ASSERT_EQ(seqs, expected) << "query [" << query << "] limit " << limit << " pages "
                                << holdingPages;
    }
    EXPECT_GT(closest, queries / 20);
    // Answers from part of the library are told apart from the rest.
    if (holdingPages < 0) {
      EXPECT_GT(partial, 0);
    }
  }
  sqlite3_close(db);
}

// A filter narrows every path alike: the fast search under any budget, the
// plain statement and the library's own search (which adds where the window
// begins) give the rows of the unfiltered search that the filter admits.
TEST_P(SearchEquivalence, FilteredPathsGiveTheFilteredPlainRows) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = generatedLibrary(dir, c.rows, 7);
  Library library(path, c.tuning);
  std::mt19937 random(19);
  const char* const apps[] = {"SLACK", "cafÉ", "Mail", "Zoom"};
  int nonEmpty = 0;
  const int queries = c.queries / kQueryShare / 4;
  for (int i = 0; i < queries; ++i) {
    const std::string query = generatedQuery(random);
    const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
    RowFilter filter;
    if (random() % 2 == 0) filter.since = 1700000000.0 + static_cast<double>(random() % c.rows);
    if (random() % 3 == 0) filter.until = 1700000000.0 + static_cast<double>(random() % c.rows);
    if (random() % 2 == 0) filter.appFolded = foldedForComparison(apps[random() % 4]);
    if (random() % 3 == 0) filter.belowSeq = 1 + static_cast<int64_t>(random() % c.rows);
    // Row i has seq i + 1, created at 1700000000 + i, and app appOf(i).
    std::vector<int64_t> expected;
    RowCheck check(filter);
    for (const int64_t seq : searchSeqs(library, query, c.rows, SearchPath::kPlain)) {
      const std::string app = appOf(static_cast<int>(seq - 1));
      const std::string name = app == "NULL" ? "" : app.substr(1, app.size() - 2);
      const double createdAt = 1700000000.0 + static_cast<double>(seq - 1);
      const bool inWindow = createdAt >= filter.since.value_or(createdAt) &&
                            (!filter.until || createdAt < *filter.until);
      if (!check.admits(seq, inWindow, name)) continue;
      if (static_cast<int64_t>(expected.size()) < limit) expected.push_back(seq);
    }
    const std::string what = "query [" + query + "] limit " + std::to_string(limit);
    ASSERT_EQ(searchSeqs(library, query, limit, SearchPath::kChosen, filter), expected) << what;
    ASSERT_EQ(searchSeqs(library, query, limit, SearchPath::kPlain, filter), expected) << what;
    std::vector<int64_t> found;
    for (const Dictation& dictation : library.search(query, limit, filter)) {
      found.push_back(dictation.seq);
    }
    ASSERT_EQ(found, expected) << what;
    nonEmpty += expected.empty() ? 0 : 1;
  }
  EXPECT_GT(nonEmpty, queries / 10);
}

// The page estimate reads FTS5's own %_idx table. A temporary view of that
// name hides it from the estimate's statements (FTS5 names its tables with
// their schema), so every search meets a failed read there and must still
// answer, with the plain statement's rows.
TEST(SearchEquivalenceWithoutTheIndexLayout, AFailedEstimateRunsThePlainStatement) {
  TempDir dir;
  const std::string path = generatedLibrary(dir, 600, 7);
  Library library(path, SearchTuning{16, 4, 30, 50});
  ASSERT_EQ(
      library.connection().execute("CREATE TEMP VIEW dictations_fts_idx AS SELECT 1 AS unreadable"),
      SQLITE_OK);
  std::mt19937 random(17);
  int nonEmpty = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string query = generatedQuery(random);
    const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
    std::vector<int64_t> fast;
    ASSERT_NO_THROW(fast = searchSeqs(library, query, limit, SearchPath::kChosen)) << query;
    ASSERT_EQ(fast, searchSeqs(library, query, limit, SearchPath::kPlain)) << query;
    ASSERT_NO_THROW(library.searchOrClosest(query, limit)) << query;
    nonEmpty += fast.empty() ? 0 : 1;
  }
  EXPECT_GT(nonEmpty, 20);
}

// A row may hold the largest seq there is; a bound "below the largest
// integer" would skip it. Small budgets send the searches through the sample,
// the newest rows and the driving words, which must all reach it.
TEST(SearchEquivalenceAtTheLargestSeq, TheNewestRowHoldsTheLargestSeq) {
  TempDir dir;
  const std::string path = generatedLibrary(dir, 60, 7);
  runSql(path,
         "INSERT INTO dictations (seq, id, created_at, final_text, raw_text, status) VALUES "
         "(9223372036854775807, 'last', 1800000000, 'the meeting with drotor', 'the meeting "
         "with drotor', 'done')");
  constexpr int64_t kLargest = INT64_MAX;
  for (const SearchTuning& tuning :
       {SearchTuning{4, -1, 5, 10}, SearchTuning{16, -1, 30, 50}, SearchTuning{}}) {
    Library library(path, tuning);
    for (const char* query : {"the", "meeting", "drotor", "the meeting", "drotor the", "with"}) {
      const auto fast = searchSeqs(library, query, 5, SearchPath::kChosen);
      ASSERT_EQ(fast, searchSeqs(library, query, 5, SearchPath::kPlain)) << query;
      ASSERT_FALSE(fast.empty()) << query;
      EXPECT_EQ(fast.front(), kLargest) << query;
    }
    std::mt19937 random(19);
    for (int i = 0; i < 200; ++i) {
      const std::string query = generatedQuery(random);
      const int64_t limit = 1 + static_cast<int64_t>(random() % 30);
      ASSERT_EQ(searchSeqs(library, query, limit, SearchPath::kChosen),
                searchSeqs(library, query, limit, SearchPath::kPlain))
          << "query [" << query << "] limit " << limit;
    }
  }
}

// Texts read a few bytes at a time: nearly every row is settled only by
// reading on, and the first read ends anywhere in a word or a character.
SearchTuning firstBytes(SearchTuning tuning, int64_t bytes) {
  tuning.rowPrefixBytes = bytes;
  return tuning;
}

// Every word asked whether it begins other terms, whatever its pages.
SearchTuning everyLoneAsked(SearchTuning tuning) {
  tuning.lonePages = 0;
  return tuning;
}

// Budgets of bytes a few rows fill: the sample ends early, and the newest
// rows and the driving words give way as their row budgets would.
SearchTuning fewBytes(SearchTuning tuning) {
  tuning.sampleBytes = 300;
  tuning.readBytes = 3000;
  tuning.wholeBytes = 1000;
  return tuning;
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, SearchEquivalence,
    ::testing::Values(
        Case{"TinyBudgets", 1500, 1500, everyLoneAsked({4, -1, 5, 10, 1})},
        Case{"SmallBudgets", 1500, 1500, everyLoneAsked({16, -1, 30, 50, 4})},
        Case{"LargeSample", 1500, 1000, {64, -1, 400, 300}},
        Case{"WholeLibraryInSample", 300, 1000, {512, -1, 20000, 10000}},
        Case{"Defaults", 1500, 500, {}},
        Case{"TextsReadInPieces", 1500, 1000, firstBytes({16, -1, 30, 50, 4}, 7)},
        Case{"TextsReadByTheByte", 600, 500, firstBytes({4, -1, 5, 10, 1}, 1)},
        Case{"ByteBudgets", 1500, 1000, fewBytes(firstBytes({64, -1, 400, 300, 4}, 9))},
        // Loaded texts until the first long one, met anywhere.
        Case{"SomeTextsLong", 1500, 1000, firstBytes({4, -1, 5, 10, 1}, 100)},
        // Rare words cheap enough to drive from a row left open.
        Case{"RareWordsDriveFromARowLeftOpen", 1500, 1000, firstBytes({64, 2, 400, 300, 4}, 9)}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
