// Near-copies among the closest matches: which tokens only say when, the key
// two near-copies share, and how a ranking folds into a page.

#include "library/search/near_copies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

TEST(NearCopies, TokensThatOnlySayWhenAreSetAside) {
  struct Case {
    const char* token;
    bool when;
  };
  const Case cases[] = {
      {"27", true},       {"2025", true},  {"27th", true},       {"1st", true},     {"3pm", true},
      {"10am", true},     {"1990s", true}, {"sunday", true},     {"fridays", true}, {"nov", true},
      {"november", true}, {"today", true}, {"tomorrow", true},   {"pm", true},      {"q3", false},
      {"3d", false},      {"4b", false},   {"insurance", false}, {"sundae", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isWhenToken(c.token), c.when) << c.token;
}

TEST(NearCopies, KeysMeetOnlyWhereTheRestIsTheSame) {
  using Tokens = std::vector<std::string>;
  struct Case {
    const char* what;
    Tokens a;
    Tokens b;
    bool same;
  };
  const Case cases[] = {
      {"another date",
       {"flight", "to", "lisbon", "on", "27", "november"},
       {"flight", "to", "lisbon", "on", "3", "december"},
       true},
      {"another weekday or today",
       {"renew", "the", "insurance", "before", "sunday"},
       {"renew", "the", "insurance", "before", "today"},
       true},
      {"a time, and none", {"call", "at", "4", "30"}, {"call", "at"}, true},
      {"another word", {"flight", "to", "lisbon"}, {"flight", "to", "porto"}, false},
      {"a word more", {"flight", "to", "lisbon"}, {"flight", "to", "lisbon", "booked"}, false},
      {"the same words in another order", {"lisbon", "flight"}, {"flight", "lisbon"}, false},
      // Joined without a mark between, "a b" and "ab" would meet.
      {"tokens run together", {"a", "b"}, {"ab"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foldKey(c.a) == foldKey(c.b), c.same) << c.what;
    EXPECT_FALSE(foldKey(c.a).empty()) << c.what;
  }
}

TEST(NearCopies, APageHoldsEveryRowBeforeItsEndOnce) {
  struct Case {
    const char* what;
    std::vector<std::string_view> keys;
    size_t places;
    std::vector<size_t> shown;
    std::vector<std::vector<size_t>> folded;
    size_t end;
    bool full;
  };
  const Case cases[] = {
      {"nothing alike", {"a", "b", "c"}, 2, {0, 1}, {{}, {}}, 2, true},
      {"copies take no place", {"a", "a", "b", "a", "c"}, 2, {0, 2}, {{1, 3}, {}}, 4, true},
      // A copy after the next page's first row is that page's.
      {"a copy past the end", {"a", "b", "c", "a"}, 2, {0, 1}, {{}, {}}, 2, true},
      {"fewer rows than places", {"a", "a"}, 3, {0}, {{1}}, 2, false},
      // An empty key is a row never compared.
      {"empty keys never fold", {"", ""}, 2, {0, 1}, {{}, {}}, 2, false},
      {"no rows", {}, 2, {}, {}, 0, false},
  };
  for (const Case& c : cases) {
    const FoldedPage page = foldPage(c.keys, c.places);
    EXPECT_EQ(page.shown, c.shown) << c.what;
    EXPECT_EQ(page.folded, c.folded) << c.what;
    EXPECT_EQ(page.end, c.end) << c.what;
    EXPECT_EQ(page.full, c.full) << c.what;
  }
}

// Six reminders dictated again and again with other days, each copy a
// different length, so that bm25 interleaves them and copies of a row shown
// keep coming after the page is full; and rows of their own between them.
std::string foldingLibrary(const TempDir& dir) {
  const char* reminders[] = {"renew the lease",  "water the plants", "call the bank",
                             "book the dentist", "pay the rent",     "back up the laptop"};
  const char* days[] = {"Monday", "Tuesday", "Friday", "tomorrow", "3rd", "9 am"};
  std::string sql = "BEGIN;";
  const auto row = [&](const std::string& id, int seq, const std::string& text) {
    sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('";
    sql += id;
    sql += "', ";
    sql += std::to_string(1700000000 + seq);
    sql += ", '";
    sql += text;
    sql += "', 'done');";
  };
  int seq = 0;
  for (int copy = 0; copy < 12; ++copy) {
    for (int r = 0; r < 6; ++r) {
      std::string text = "budget: ";
      text += reminders[r];
      text += " before ";
      text += days[copy % 6];
      for (int w = 0; w < (copy * 7 + r * 3) % 11; ++w) {
        text += ' ';
        text += std::to_string(w);
      }
      std::string id = "R";
      id += std::to_string(r);
      id += '-';
      id += std::to_string(copy);
      row(id, ++seq, text);
    }
    std::string id = "U";
    id += std::to_string(copy);
    std::string text = "budget line ";
    text.append(static_cast<size_t>(copy + 1), 'x');
    row(id, ++seq, text);
  }
  sql += "COMMIT;";
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, sql);
  return path;
}

// The ids of a page as shown, each followed by those folded under it.
std::vector<std::vector<std::string>> pageOf(const SearchResult& result) {
  std::vector<std::vector<std::string>> page;
  for (size_t i = 0; i < result.dictations.size(); ++i) {
    page.push_back({result.dictations[i].id});
    if (i < result.folded.size()) {
      page.back().insert(page.back().end(), result.folded[i].begin(), result.folded[i].end());
    }
  }
  return page;
}

// A ranking done again counts the rows it reads against the budget afresh,
// in its own order: a row read past the budget the first time is folded now
// if it comes early enough, and one read early then may now come too late.
TEST(NearCopies, ARestartCountsTheRowsAfresh) {
  TempDir dir;
  Library library(foldingLibrary(dir));
  const FtsTokenizer* tokenizer = library.searcher().tokenizer();
  ASSERT_NE(tokenizer, nullptr);
  // seq 1 is R0-0, 2 is R1-0, 8 is R0-1 (R0-0 again, another day).
  NearCopies copies(library.connection(), *tokenizer, 10000, 2);
  const std::string first = copies.key(1);
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(copies.key(2).empty());
  EXPECT_TRUE(copies.key(8).empty());
  EXPECT_EQ(copies.id(8), "R0-1");

  copies.restart();
  EXPECT_EQ(copies.key(8), first);
  EXPECT_EQ(copies.key(1), first);
  EXPECT_TRUE(copies.key(2).empty());
  EXPECT_EQ(copies.id(2), "R1-0");
}

// However the ranking reaches the rows, a folded page is the whole ranking,
// read without folding, folded by foldPage: the same rows shown in the same
// order, with the same copies under each, on the first page and past it.
TEST(NearCopies, APageFoldsTheWholeRanking) {
  TempDir dir;
  const std::string path = foldingLibrary(dir);
  const std::string question = "budget before zqxj";
  SearchTuning plain;
  plain.closestFoldRows = 0;
  const SearchResult whole = Library(path, plain).searchOrClosest(question, 1000);
  ASSERT_EQ(whole.dictations.size(), 84U);
  std::vector<std::string> ids;
  std::vector<std::string> keys;
  for (const Dictation& row : whole.dictations) {
    ids.push_back(row.id);
    // The test's own key: the reminder, without the day.
    const size_t before = row.text.find(" before ");
    keys.push_back(before == std::string::npos ? row.id : row.text.substr(0, before));
  }
  for (const int64_t skipped : {0, 3, 10}) {
    for (const size_t places : {1, 2, 4, 6}) {
      std::vector<std::string_view> rest(keys.begin() + skipped, keys.end());
      const FoldedPage expected = foldPage(rest, places);
      std::vector<std::vector<std::string>> want;
      for (size_t i = 0; i < expected.shown.size(); ++i) {
        want.push_back({ids[skipped + expected.shown[i]]});
        for (const size_t j : expected.folded[i]) want.back().push_back(ids[skipped + j]);
      }
      const SearchResult folded = Library(path, SearchTuning{})
                                      .searchOrClosest(question, static_cast<int64_t>(places), {},
                                                       Library::kWholeText, skipped);
      EXPECT_EQ(pageOf(folded), want) << "skipped " << skipped << ", places " << places;
    }
  }
}

}  // namespace
