// Closest matches reading a word also as its synonyms: a row holding the
// word itself comes first, whatever the synonym's own weight, and without a
// table (or with the expansion off) the answers are those of no table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/synonyms.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

// 60 rows of neither word; 10 of "pictures" (C1..C10), so that it is the
// commoner word; then one row of "pictures" (P1), one of "photos" (P2) and
// one of "photograph" (P4); one of "snapshop" (S1); one of "lake" said
// three times (L1); and one of "memo" (M1). "photo" is rarer
// than "pictures": by its own weight a row holding it would rank first.
std::string synonymLibrary(const TempDir& dir) {
  std::string sql = "BEGIN;";
  // The id is the letter and the number.
  const auto row = [&](int seq, char letter, int number, const std::string& text) {
    sql += "INSERT INTO dictations (seq, id, created_at, final_text, status) VALUES (";
    sql += std::to_string(seq);
    sql += ", '";
    sql += letter;
    sql += std::to_string(number);
    sql += "', ";
    sql += std::to_string(1700000000 + seq);
    sql += ", '";
    sql += text;
    sql += "', 'done');";
  };
  for (int i = 1; i <= 60; ++i) row(i, 'F', i, "budget meeting notes");
  for (int i = 1; i <= 10; ++i) row(60 + i, 'C', i, "pictures from the trip day");
  row(71, 'P', 1, "pictures of the lake");
  row(72, 'P', 2, "photos of the lake");
  row(73, 'P', 4, "a photograph of the lake");
  row(74, 'S', 1, "snapshop of the lake");
  row(75, 'L', 1, "lake lake lake");
  row(76, 'M', 1, "memo about the trip");
  sql += "COMMIT;";
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, sql);
  return path;
}

constexpr const char* kTable =
    "jotting\tmemo\nphotograph\tphoto\npicture\tphoto image\nreminder\tmemo\n"
    "snapshot\tphoto\nsnapshow\nstill\tphoto\n";

// The rows of "pictures from the trip day" are the same text: not folded,
// so that each shows where the ranking puts it.
SearchTuning expanding() {
  SearchTuning tuning;
  tuning.closestSynonyms = 3;
  tuning.closestFoldRows = 0;
  return tuning;
}

std::vector<std::string> idsOf(const SearchResult& result) {
  std::vector<std::string> ids;
  for (const Dictation& dictation : result.dictations) ids.push_back(dictation.id);
  return ids;
}

std::string synonymsOf(const SearchResult& result) {
  std::string text;
  if (!result.closest) return text;
  for (const WordSynonyms& word : result.closest->synonyms) {
    text += word.word + ":";
    for (const std::string& synonym : word.read) text += " " + synonym;
    text += word.foundNowhere ? " (found nowhere);" : ";";
  }
  return text;
}

class ClosestSynonyms : public testing::Test {
 protected:
  void SetUp() override {
    path_ = synonymLibrary(dir_);
    std::ofstream(dir_.file("synonyms.tsv")) << kTable;
    std::ofstream(dir_.file("empty.tsv"));
  }

  SearchResult ask(const std::string& question, const SearchTuning& tuning, Synonyms* synonyms) {
    Library library(path_, tuning, nullptr, synonyms);
    return library.searchOrClosest(question, 20);
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(ClosestSynonyms, TheWordItselfComesFirst) {
  Synonyms synonyms({dir_.file("synonyms.tsv")});
  const SearchResult result = ask("pictures zqxj", expanding(), &synonyms);
  // Every row holding "pictures" first, the shorter before the longer and
  // the newer first among equals; then those holding only "photo", although
  // "photo" alone would weigh more. "image" is in no row, so unnamed.
  EXPECT_EQ(idsOf(result), (std::vector<std::string>{"P1", "C10", "C9", "C8", "C7", "C6", "C5",
                                                     "C4", "C3", "C2", "C1", "P2", "P4"}));
  EXPECT_EQ(synonymsOf(result), "pictures: photo;");
}

// A synonym only orders rows lacking its word: where rows holding the word
// fill the page, it is not read, and the heading does not name it; the rows
// are those of the whole ranking, page by page, folded or not.
TEST_F(ClosestSynonyms, ReadOnlyWhereRowsLackingTheWordCanReachThePage) {
  Synonyms synonyms({dir_.file("synonyms.tsv")});
  // "pictures" is in 11 of the 75 rows: telling enough that a row holding it
  // holds a word more than one that does not, and read as asked too.
  SearchTuning tuning = expanding();
  tuning.closestTellingShare = 0.2;
  tuning.closestAskedShare = 0.2;
  const SearchResult whole = ask("pictures zqxj", tuning, &synonyms);
  const std::vector<std::string> all = idsOf(whole);
  // The synonym weighs as it does with the word as asked read: "photos"
  // (once, in a shorter row) before "photograph".
  ASSERT_EQ(all, (std::vector<std::string>{"P1", "C10", "C9", "C8", "C7", "C6", "C5", "C4", "C3",
                                           "C2", "C1", "P2", "P4"}));
  struct Case {
    int64_t skipped;
    int64_t places;
    const char* read;
  };
  const Case cases[] = {{0, 5, ""},
                        {5, 5, ""},
                        {0, 11, ""},
                        {10, 5, "pictures: photo;"},
                        {0, 12, "pictures: photo;"}};
  for (const Case& c : cases) {
    Library library(path_, tuning, nullptr, &synonyms);
    const SearchResult page =
        library.searchOrClosest("pictures zqxj", c.places, {}, Library::kWholeText, c.skipped);
    const auto from = all.begin() + c.skipped;
    EXPECT_EQ(idsOf(page),
              std::vector<std::string>(from, from + std::min<int64_t>(c.places, all.end() - from)))
        << c.skipped << ", " << c.places;
    EXPECT_EQ(synonymsOf(page), c.read) << c.skipped << ", " << c.places;
  }

  // Folded, the ten rows of one text take one place: the word's rows leave
  // places free, which the rows of its synonym take.
  SearchTuning folding = tuning;
  folding.closestFoldRows = 1000;
  Library library(path_, folding, nullptr, &synonyms);
  const SearchResult folded = library.searchOrClosest("pictures zqxj", 4);
  EXPECT_EQ(idsOf(folded), (std::vector<std::string>{"P1", "C10", "P2", "P4"}));
  ASSERT_EQ(folded.folded.size(), 4U);
  EXPECT_EQ(folded.folded[1].size(), 9U);
  EXPECT_EQ(synonymsOf(folded), "pictures: photo;");
}

// Rows holding the word that are not shown leave the page to rows holding
// no word: there, the synonym's row outranks them.
TEST(ClosestSynonymsUnshown, ReadWhereTheWordsRowsAreNotShown) {
  TempDir dir;
  std::string sql = "BEGIN;";
  int seq = 0;
  // The id is the letter and the number.
  const auto row = [&](char letter, int number, const char* text, const char* status) {
    sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('";
    sql += letter;
    sql += std::to_string(number);
    sql += "', ";
    sql += std::to_string(1700000000 + ++seq);
    sql += ", '";
    sql += text;
    sql += "', '";
    sql += status;
    sql += "');";
  };
  for (int i = 1; i <= 40; ++i) row('F', i, "budget meeting notes", "done");
  for (int i = 1; i <= 6; ++i) row('U', i, "pictures from the trip", "recording");
  row('P', 1, "pictures of the lake", "done");
  row('P', 2, "photos of the lake", "done");
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path, sql + "COMMIT;");
  std::ofstream(dir.file("synonyms.tsv")) << kTable;
  Synonyms synonyms({dir.file("synonyms.tsv")});
  SearchTuning tuning = expanding();
  tuning.closestTellingShare = 0.2;
  // "budget" is in most rows: it holds no word, and weighs little.
  const SearchResult result =
      Library(path, tuning, nullptr, &synonyms).searchOrClosest("pictures budget", 3);
  EXPECT_EQ(idsOf(result), (std::vector<std::string>{"P1", "P2", "F40"}));
  EXPECT_EQ(synonymsOf(result), "pictures: photo;");
}

TEST_F(ClosestSynonyms, StandForAWordFoundNowhere) {
  Synonyms synonyms({dir_.file("synonyms.tsv")});
  // No row holds "stills", and no term is near it: its synonym stands for it.
  SearchResult result = ask("stills zqxj", expanding(), &synonyms);
  EXPECT_EQ(idsOf(result), (std::vector<std::string>{"P2", "P4"}));
  EXPECT_EQ(synonymsOf(result), "stills: photo (found nowhere);");
  ASSERT_TRUE(result.closest);
  EXPECT_EQ(result.closest->used, std::vector<std::string>{"stills"});
  EXPECT_EQ(result.closest->unknown, std::vector<std::string>{"zqxj"});

  // A word the table lists is spelt right: "snapshot" is not read as the
  // library's "snapshop", one letter away; its synonym stands for it.
  result = ask("snapshot zqxj", expanding(), &synonyms);
  EXPECT_EQ(idsOf(result), (std::vector<std::string>{"P2", "P4"}));
  EXPECT_EQ(synonymsOf(result), "snapshot: photo (found nowhere);");
  EXPECT_TRUE(result.closest->repaired.empty());

  // Standing for it, the synonym holds it: a row holding "photo" and
  // "lake" holds both words asked, and comes before the one that only
  // holds "lake" but holds it three times.
  result = ask("stills lake", expanding(), &synonyms);
  ASSERT_GE(result.dictations.size(), 3U);
  EXPECT_EQ(idsOf(result)[0], "P2");
  EXPECT_EQ(idsOf(result)[1], "P4");
  EXPECT_EQ(idsOf(result)[2], "L1");

  // One it does not list is repaired as ever.
  result = ask("snapshap zqxj", expanding(), &synonyms);
  EXPECT_EQ(idsOf(result), (std::vector<std::string>{"S1"}));
  ASSERT_EQ(result.closest->repaired.size(), 1U);

  // One it lists without synonyms is a word too: not repaired, left out.
  result = ask("snapshow zqxj", expanding(), &synonyms);
  EXPECT_TRUE(idsOf(result).empty());
  ASSERT_TRUE(result.closest);
  EXPECT_TRUE(result.closest->repaired.empty());
  EXPECT_EQ(result.closest->unknown, (std::vector<std::string>{"snapshow", "zqxj"}));
}

// "reminder" says where a dictation was made, not what it says: read as
// "memo", it would rank rows by a meaning nobody asked for.
TEST_F(ClosestSynonyms, NeverReadForAWordNamingAKindOfApp) {
  Synonyms synonyms({dir_.file("synonyms.tsv")});
  const auto holdsMemo = [](const SearchResult& result) {
    const std::vector<std::string> ids = idsOf(result);
    return std::find(ids.begin(), ids.end(), "M1") != ids.end();
  };
  SearchResult result = ask("reminder lake", expanding(), &synonyms);
  EXPECT_EQ(synonymsOf(result), "");
  EXPECT_FALSE(holdsMemo(result));
  EXPECT_FALSE(result.dictations.empty());

  // Another word the table gives the same synonym is read as it.
  result = ask("jotting lake", expanding(), &synonyms);
  EXPECT_EQ(synonymsOf(result), "jotting: memo (found nowhere);");
  EXPECT_TRUE(holdsMemo(result));
}

TEST_F(ClosestSynonyms, LeavesOutWhatWouldMatchTheWordAgainOrWeighWhereItDoesNot) {
  Synonyms synonyms({dir_.file("synonyms.tsv")});
  // "photo" begins "photograph": it would match the word's own rows again,
  // and add to their weight.
  SearchResult result = ask("photograph zqxj", expanding(), &synonyms);
  EXPECT_EQ(idsOf(result), std::vector<std::string>{"P4"});
  EXPECT_EQ(synonymsOf(result), "");

  // "pictures" is too common to weigh: its synonym weighs nothing either,
  // and the rows holding the word come newest first.
  SearchTuning tuning = expanding();
  tuning.closestCommonRows = 5;
  result = ask("pictures zqxj", tuning, &synonyms);
  const std::vector<std::string> ids = idsOf(result);
  EXPECT_EQ(ids, (std::vector<std::string>{"P1", "C10", "C9", "C8", "C7", "C6", "C5", "C4", "C3",
                                           "C2", "C1"}));
  EXPECT_EQ(synonymsOf(result), "");
}

TEST_F(ClosestSynonyms, NoTableOrExpansionOffGivesTheAnswersOfNone) {
  Synonyms missing({dir_.file("missing.tsv")});
  Synonyms empty({dir_.file("empty.tsv")});
  Synonyms table({dir_.file("synonyms.tsv")});
  struct Setting {
    const char* what;
    SearchTuning tuning;
    Synonyms* synonyms;
  };
  SearchTuning off = expanding();
  off.closestSynonyms = 0;
  const Setting settings[] = {
      {"no table found", expanding(), &missing},
      {"an empty table", expanding(), &empty},
      {"the expansion off", off, &table},
  };
  for (const char* question : {"pictures zqxj", "photos of the lake zqxj", "budget pictures zqxj",
                               "photograph zqxj", "pictures lake", "snapshot zqxj"}) {
    const SearchResult none = ask(question, expanding(), nullptr);
    ASSERT_FALSE(none.dictations.empty()) << question;
    for (const Setting& setting : settings) {
      const SearchResult result = ask(question, setting.tuning, setting.synonyms);
      EXPECT_EQ(idsOf(result), idsOf(none)) << question << ", " << setting.what;
      ASSERT_EQ(result.closest.has_value(), none.closest.has_value()) << question;
      if (!none.closest) continue;
      EXPECT_EQ(result.closest->used, none.closest->used) << question << ", " << setting.what;
      EXPECT_EQ(result.closest->unknown, none.closest->unknown) << question;
      EXPECT_TRUE(result.closest->synonyms.empty()) << question << ", " << setting.what;
    }
  }
}

}  // namespace
