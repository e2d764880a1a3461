// The closest matches' own bm25 ranking where its budgets bind: a phrase in
// too many rows is left out, and every other row is ranked, each once. That
// its order is FTS5's own is the equivalence test's affair.

#include "library/search/closest_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/closest_matches.h"
#include "library/search/search_terms.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

TEST(ReadVarint, ReadsSqlitesVarints) {
  struct Case {
    std::string bytes;
    uint64_t value;
    size_t length;
  };
  const Case cases[] = {
      {std::string(1, '\x00'), 0, 1},
      {"\x7F", 127, 1},
      {std::string("\x81\x00", 2), 128, 2},
      {"\x82\x2C", 300, 2},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", ~uint64_t{0}, 9},
      {"\x81", 1, 1},  // cut short: what there is
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    size_t offset = 0;
    EXPECT_EQ(readVarint(c.bytes, offset), c.value) << c.value;
    EXPECT_EQ(offset, c.length) << c.value;
  }
}

// seq 1..8: "budget" in six rows, "review" in two, "offsite" in one.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES
  ('A', 1000, 'budget offsite', NULL, 'done'),
  ('B', 2000, 'budget review', NULL, 'done'),
  ('C', 3000, 'budget', NULL, 'done'),
  ('D', 4000, 'budget numbers for the year', NULL, 'done'),
  ('E', 5000, 'review', NULL, 'done'),
  ('F', 6000, 'budget', NULL, 'recording'),
  ('G', 7000, 'budget again', NULL, 'done'),
  ('H', 8000, 'nothing here', NULL, 'done');
)sql";

std::vector<int64_t> closest(const std::string& question, const SearchTuning& tuning,
                             int64_t limit) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, kRows);
  Library library(path, tuning);
  Search& search = library.searcher();
  const std::vector<SearchTerm> terms = searchTerms(question, *search.tokenizer());
  return closestMatches({library.connection(), *search.tokenizer(), search.stemmer(),
                         search.indexPages(), tuning},
                        terms, {}, 0, limit)
      .seqs;
}

std::vector<int64_t> closestIn(const std::string& path, const std::string& question,
                               const SearchTuning& tuning, RowSizes* sizes) {
  Library library(path, tuning);
  Search& search = library.searcher();
  const std::vector<SearchTerm> terms = searchTerms(question, *search.tokenizer());
  return closestMatches({library.connection(), *search.tokenizer(), search.stemmer(),
                         search.indexPages(), tuning, sizes},
                        terms, {}, 0, 10)
      .seqs;
}

// The sizes read in one pass and kept rank as the sizes looked up row by row:
// a row too long for the table, and seqs too far apart for it, are looked up
// still; sizes read at another state of the index are read again.
TEST(ClosestRanking, KeptRowSizesRankAsLookedUp) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, kRows);
  std::string longText = "budget";
  for (int i = 0; i < 70000; ++i) longText += " filler";
  runSql(path,
         "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES "
         "(20, 'L', 9000, '" +
             longText + "', 'done');");
  const char* question = "budget offsite review";
  SearchTuning lookedUp;
  const std::vector<int64_t> expected = closestIn(path, question, lookedUp, nullptr);
  ASSERT_EQ(expected, (std::vector<int64_t>{1, 5, 2, 3, 7, 4, 20}));

  SearchTuning readAtOnce;
  readAtOnce.closestSizesShare = 1000000;  // read at the first size needed
  readAtOnce.closestSizesNowShare = 1000000;
  RowSizes sizes;
  EXPECT_EQ(closestIn(path, question, readAtOnce, &sizes), expected);
  ASSERT_TRUE(sizes.read);
  EXPECT_EQ(sizes.first, 1);
  EXPECT_EQ(sizes.sizes.at(19), RowSizes::kLookUp);  // the long row
  EXPECT_EQ(sizes.sizes.at(8), RowSizes::kLookUp);   // no row 9
  EXPECT_EQ(sizes.sizes.at(0), 2);
  // Kept, the same again.
  EXPECT_EQ(closestIn(path, question, readAtOnce, &sizes), expected);

  // Another state of the index: a shorter row holding the rarest word.
  runSql(path,
         "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES "
         "(21, 'M', 9500, 'offsite', 'done');");
  const std::vector<int64_t> after = closestIn(path, question, lookedUp, nullptr);
  EXPECT_EQ(after.front(), 21);
  EXPECT_EQ(closestIn(path, question, readAtOnce, &sizes), after);
  EXPECT_EQ(sizes.sizes.size(), 21U);

  // Seqs too far apart to keep: none kept, every size looked up.
  SearchTuning fewKept = readAtOnce;
  fewKept.closestSizesMost = 10;
  RowSizes none;
  EXPECT_EQ(closestIn(path, question, fewKept, &none), after);
  EXPECT_TRUE(none.read);
  EXPECT_TRUE(none.sizes.empty());
}

// A ranking that wants every row's size, but not at once, looks each up and
// leaves the pass for later: read then, whole or stopped and taken up again
// where it stopped, it ranks as the lookups did; and a pass asked for at
// another state of the index is not made.
TEST(ClosestRanking, WantedRowSizesAreReadLater) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, kRows);
  const char* question = "budget offsite review";
  const std::vector<int64_t> expected = closestIn(path, question, SearchTuning{}, nullptr);
  SearchTuning later;
  later.closestSizesShare = 1000000;  // wanted at the first size looked up
  later.closestSizesNowShare = 1;     // never read at once
  const auto never = [] { return false; };

  RowSizes sizes;
  EXPECT_EQ(closestIn(path, question, later, &sizes), expected);
  EXPECT_TRUE(sizes.wanted);
  EXPECT_FALSE(sizes.read);
  EXPECT_TRUE(sizes.sizes.empty());
  {
    Library library(path, later);
    // A request waiting from the start: nothing read, and still wanted.
    readWantedRowSizes(library.connection(), sizes, later.closestSizesMost, [] { return true; });
    EXPECT_FALSE(sizes.read);
    EXPECT_TRUE(sizes.sizes.empty());
    readWantedRowSizes(library.connection(), sizes, later.closestSizesMost, never);
  }
  ASSERT_TRUE(sizes.read);
  const std::vector<uint16_t> whole = sizes.sizes;
  EXPECT_EQ(whole.size(), 8U);
  EXPECT_EQ(closestIn(path, question, later, &sizes), expected);

  // Stopped after three rows: the pass goes on from the fourth.
  RowSizes resumed = sizes;
  resumed.read = false;
  resumed.sizes.resize(3);
  {
    Library library(path, later);
    readWantedRowSizes(library.connection(), resumed, later.closestSizesMost, never);
  }
  EXPECT_TRUE(resumed.read);
  EXPECT_EQ(resumed.sizes, whole);

  // Another state of the index: what was wanted at the last one is not read.
  RowSizes stale = sizes;
  stale.read = false;
  stale.sizes.clear();
  runSql(path,
         "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES "
         "(9, 'I', 9000, 'offsite', 'done');");
  {
    Library library(path, later);
    readWantedRowSizes(library.connection(), stale, later.closestSizesMost, never);
  }
  EXPECT_FALSE(stale.wanted);
  EXPECT_FALSE(stale.read);
  EXPECT_TRUE(stale.sizes.empty());
}

TEST(ClosestRanking, BudgetsBoundTheWork) {
  struct Case {
    const char* what;
    const char* question;
    int commonRows;
    int64_t limit;
    std::vector<int64_t> seqs;  // in order
    double tellingShare = 1;
  };
  const Case cases[] = {
      // The rows holding two words first, the rarer word's before; then bm25
      // puts the rows of the rarer words first, the shorter before the
      // longer, then those of the commoner word; the unfinished row never.
      {"every word ranked", "budget offsite review", 100, 4, {1, 2, 5, 3}},
      // "budget" is in more rows than allowed: only the rarer words rank.
      {"a common word left out", "budget offsite review", 5, 10, {1, 5, 2}},
      // Every finished row, each once, in bm25's order: no count of rows
      // scored cuts the ranking short.
      {"every row ranked", "budget offsite review", 100, 8, {1, 2, 5, 3, 7, 4}},
      // "budget", in six rows of eight, is scored but holds no word: bm25
      // alone puts the short "review" before "budget review".
      {"a word in too many rows to tell", "budget offsite review", 100, 4, {1, 5, 2, 3}, 0.5},
  };
  for (const Case& c : cases) {
    SearchTuning tuning;
    tuning.closestTellingShare = c.tellingShare;
    tuning.closestCommonRows = c.commonRows;
    EXPECT_EQ(closest(c.question, tuning, c.limit), c.seqs) << c.what;
  }
}

// Every word in more rows than may rank, and few rows holding both: the two
// oldest rows hold "alpha" and "beta", the 29 after them "alpha" alone, the
// 29 newest "beta" alone; one newer row is unfinished.
std::string commonWordsLibrary(const TempDir& dir) {
  std::string sql = "BEGIN;";
  for (int i = 1; i <= 61; ++i) {
    const char* text = i <= 2 ? "alpha beta" : i <= 31 ? "alpha notes" : "beta notes";
    sql += "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES (" +
           std::to_string(i) + ", 'r" + std::to_string(i) + "', " + std::to_string(1700000000 + i) +
           ", '" + (i == 61 ? "alpha beta" : text) + "', " + (i == 61 ? "'recording'" : "'done'") +
           ");";
  }
  sql += "COMMIT;";
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, sql);
  return path;
}

TEST(ClosestCommonWords, RowsHoldingAllComeFirstFromTheWholeLibrary) {
  TempDir dir;
  const std::string path = commonWordsLibrary(dir);
  struct Case {
    const char* what;
    const char* question;
    double holdingPages;
    int64_t limit;
    std::vector<int64_t> seqs;
    ByWordsHeld how;
  };
  const Case cases[] = {
      // Both rows holding both words, then the newest holding one: the whole
      // library's order, so nothing more to say.
      {"both words", "alpha beta zqxj", 8192, 5, {2, 1, 60, 59, 58}, {true, std::nullopt}},
      {"one word", "alpha zqxj", 8192, 3, {31, 30, 29}, {true, std::nullopt}},
      // More asked for than the newest rows read hold: those holding one
      // word may lie further back, and the answer says from how far.
      {"past the newest rows read", "alpha beta zqxj", 8192, 30, {}, {true, 20}},
      // The words' pages too many for FTS5 to find the rows holding both:
      // only the newest rows were looked at, and the answer says so.
      {"pages too many", "alpha beta zqxj", -1, 5, {60, 59, 58, 57, 56}, {false, 20}},
  };
  for (const Case& c : cases) {
    SearchTuning tuning;
    tuning.closestCommonRows = 10;
    tuning.closestScanRows = 20;
    // The rows holding one word are near-copies of each other.
    tuning.closestFoldRows = 0;
    tuning.closestHoldingPages = c.holdingPages;
    Library library(path, tuning);
    const SearchResult result = library.searchOrClosest(c.question, c.limit);
    ASSERT_TRUE(result.closest && result.closest->byWordsHeld) << c.what;
    std::vector<int64_t> seqs;
    for (const Dictation& dictation : result.dictations) seqs.push_back(dictation.seq);
    if (c.seqs.empty()) {
      // Both rows holding both, then the 19 newest finished rows, each once.
      std::vector<int64_t> expected = {2, 1};
      for (int64_t seq = 60; seq > 41; --seq) expected.push_back(seq);
      EXPECT_EQ(seqs, expected) << c.what;
    } else {
      EXPECT_EQ(seqs, c.seqs) << c.what;
    }
    EXPECT_EQ(result.closest->byWordsHeld->wholeLibrary, c.how.wholeLibrary) << c.what;
    EXPECT_EQ(result.closest->byWordsHeld->newestScanned, c.how.newestScanned) << c.what;
  }
}

}  // namespace

// Among rows holding as many words, the one holding more of them in the form
// asked comes first, however much shorter the other is; a form in too many
// rows to tell (closestAskedShare) puts nothing first, and bm25 orders.
// seq 1: "flight" and "lisbon", short; seq 2: "flights" and "lisbon", long;
// seq 3: "lisbon" alone.
TEST(ClosestRanking, RowsHoldingTheFormAskedFirst) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, R"sql(
INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES
  (1, 'S', 1000, 'flight to lisbon', 'done'),
  (2, 'L', 2000, 'marta books the flights to lisbon and i take care of the hotel near the old town',
   'done'),
  (3, 'O', 3000, 'lisbon', 'done');
)sql");
  struct Case {
    const char* what;
    const char* question;
    double askedShare;
    std::vector<int64_t> seqs;
  };
  const Case cases[] = {
      {"the form asked first", "flights to lisbon", 1, {2, 1, 3}},
      {"the stem asked: both hold it as asked, bm25 orders", "flight lisbon", 1, {1, 2, 3}},
      {"a form in too many rows tells nothing", "flights to lisbon", 0.1, {1, 2, 3}},
      {"one word: its form asked before a shorter row", "flights", 1, {2, 1}},
  };
  for (const Case& c : cases) {
    SearchTuning tuning;
    tuning.closestTellingShare = 1;
    tuning.closestAskedShare = c.askedShare;
    tuning.closestFoldRows = 0;
    EXPECT_EQ(closestIn(path, c.question, tuning, nullptr), c.seqs) << c.what;
  }
}

// A short word is matched whole and with its endings, not as a prefix: "pr"
// finds "pr" and "prs", not "price". Where the word whole is in too many rows
// to read (closestCommonRows), its endings are left out with it, as a prefix
// is: "asked" then holds no word, and the row holding "lake" most comes first.
// A short word no row holds whole is matched as a prefix after all.
TEST(ClosestRanking, AShortWordIsMatchedWholeWithItsEndings) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  std::string sql = R"sql(
INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES
  (1, 'A', 1000, 'the pr is merged', 'done'),
  (2, 'B', 2000, 'price list for the shop', 'done'),
  (3, 'C', 3000, 'two prs to review', 'done'),
  (4, 'D', 4000, 'pricing page draft', 'done'),
  (5, 'E', 5000, 'asked by the lake', 'done'),
  (6, 'F', 6000, 'lake lake lake', 'done'),
  (13, 'G', 13000, 'the developer is away', 'done'),
  (14, 'H', 14000, 'morning dew on the grass', 'done');
)sql";
  for (int seq = 7; seq <= 12; ++seq) {
    sql += "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES (" +
           std::to_string(seq) + ", 'K" + std::to_string(seq) + "', " + std::to_string(1000 * seq) +
           ", 'ask them', 'done');";
  }
  runSql(path, sql);
  struct Case {
    const char* what;
    const char* question;
    int commonRows;
    int readRows;
    std::vector<int64_t> first;  // the first rows, best first
    bool anyOrder;               // the rows, in whatever order
  };
  const Case cases[] = {
      {"the word and its ending, not the words it begins", "pr zqxj", 30000, 150000, {1, 3}, true},
      {"an ending holds the word", "ask lake", 30000, 150000, {5}, false},
      // Held whole nowhere, a short word is matched as the prefix it was
      // typed as, not repaired into "dew".
      {"a clipped word", "dev zqxj", 30000, 150000, {13}, true},
      {"an ending left out with its word", "ask lake", 5, 150000, {6, 5}, false},
      // Left out unread, the endings spend none of the rows the ranking may
      // read: "lake" is still read after "ask" has spent 5 of 12.
      {"endings left out cost nothing", "ask lake", 5, 12, {6, 5}, false},
  };
  for (const Case& c : cases) {
    SearchTuning tuning;
    tuning.closestTellingShare = 1;
    tuning.closestFoldRows = 0;
    tuning.closestCommonRows = c.commonRows;
    tuning.closestReadRows = c.readRows;
    std::vector<int64_t> seqs = closestIn(path, c.question, tuning, nullptr);
    if (c.anyOrder) {
      std::sort(seqs.begin(), seqs.end());
    } else if (seqs.size() > c.first.size()) {
      seqs.resize(c.first.size());
    }
    EXPECT_EQ(seqs, c.first) << c.what;
  }
}
