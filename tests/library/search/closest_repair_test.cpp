// Repairing a word found nowhere from a range of its first letters and exact
// look-ups: which spellings are looked up, how many letters are kept, and
// that the answers are those of reading every term with the first letter.

#include "library/search/closest_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/closest_matches.h"
#include "support/fixture.h"
#include "text/utf8.h"

using namespace parlino;

namespace {

std::vector<std::string> lettersOf(const std::string& text) {
  std::vector<std::string> letters;
  for (size_t at = 0; at < text.size();) {
    size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    letters.push_back(text.substr(at, next - at));
    at = next;
  }
  return letters;
}

std::string join(const std::vector<std::string>& letters, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < letters.size(); ++i) text += letters[i];
  return text;
}

// Every spelling one edit from `token` that keeps its first letter, the
// letters put in being a to z and its own: the edits written out anywhere.
std::vector<std::string> everyOneEdit(const std::string& token) {
  const std::vector<std::string> points = lettersOf(token);
  std::vector<std::string> alphabet = points;
  for (char c = 'a'; c <= 'z'; ++c) alphabet.emplace_back(1, c);
  std::vector<std::string> all;
  const size_t n = points.size();
  for (size_t i = 0; i <= n; ++i) {
    for (const std::string& letter : alphabet) {
      all.push_back(join(points, 0, i) + letter + join(points, i, n));
      if (i < n) all.push_back(join(points, 0, i) + letter + join(points, i + 1, n));
    }
    if (i < n) all.push_back(join(points, 0, i) + join(points, i + 1, n));
    if (i + 1 < n)
      all.push_back(join(points, 0, i) + points[i + 1] + points[i] + join(points, i + 2, n));
  }
  std::erase_if(all, [&](const std::string& spelling) {
    return spelling == token || !spelling.starts_with(points.front()) ||
           editDistance(token, spelling, 1) != 1;
  });
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

TEST(ClosestRepair, OneEditSpellingsAreThoseTheRangeLeavesOut) {
  // Whatever the letters kept, each spelling one edit away is either in the
  // range of those letters or looked up, never both, and nothing else is.
  const char* tokens[] = {"cat", "aab", "reveiw", "b\u00f8jrn", "z\u00fcrich", "mississippi"};
  for (const char* token : tokens) {
    const std::vector<std::string> expected = everyOneEdit(token);
    const std::vector<std::string> points = lettersOf(token);
    for (size_t kept = 1; kept <= points.size() + 1; ++kept) {
      const std::string prefix = join(points, 0, kept);
      const std::vector<std::string> spellings =
          spellingsToLookUp(oneEditSpellings(codePoints(token)), kept);
      EXPECT_TRUE(std::is_sorted(spellings.begin(), spellings.end())) << token << " " << kept;
      std::vector<std::string> covered = spellings;
      for (const std::string& spelling : expected) {
        if (spelling.starts_with(prefix)) covered.push_back(spelling);
      }
      std::sort(covered.begin(), covered.end());
      EXPECT_EQ(covered, expected) << token << ", " << kept << " letters kept";
      for (const std::string& spelling : spellings) {
        EXPECT_TRUE(isValidUtf8(spelling)) << token;
        EXPECT_FALSE(spelling.starts_with(prefix)) << token << " " << spelling;
      }
    }
  }
}

TEST(ClosestRepair, OneEditSpellingsByHand) {
  struct Case {
    const char* token;
    size_t kept;
    size_t count;
    std::vector<std::string> some;  // among them
  };
  const Case cases[] = {
      // The first letter alone: nothing to look up.
      {"cat", 1, 0, {}},
      // Letter two: left out, 25 put before it, 25 in its place, swapped.
      {"cat", 2, 52, {"ct", "cbat", "cot", "cta"}},
      // Swapping equal neighbours is no spelling; "cat" and "caaat" begin
      // with "ca".
      {"caat", 2, 50, {"ccaat", "cbaat", "ceat"}},
      // Letters, not bytes: the token's own letter is put in too.
      // ø put before the second or the third letter is one spelling.
      {"b\u00f8jrn", 3, 108, {"bj\u00f8rn", "b\u00f8\u00f8jrn", "bojrn", "b\u00f8rn"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> spellings =
        spellingsToLookUp(oneEditSpellings(codePoints(c.token)), c.kept);
    EXPECT_EQ(spellings.size(), c.count) << c.token << " " << c.kept;
    for (const std::string& spelling : c.some) {
      EXPECT_TRUE(std::binary_search(spellings.begin(), spellings.end(), spelling))
          << c.token << " " << spelling;
    }
  }
}

TEST(ClosestRepair, KeptLettersCostLeast) {
  struct Case {
    const char* what;
    std::vector<size_t> probes;
    std::vector<std::optional<double>> pages;  // of the range, per letters kept
    double probePages;
    size_t kept;
    size_t asked;  // ranges estimated
  };
  const Case cases[] = {
      {"a large letter, a small second", {0, 52, 104}, {3000, 200, 10}, 1.5, 3, 3},
      {"probes dear", {0, 52, 104}, {3000, 200, 10}, 100, 1, 1},
      {"a tie keeps more letters", {0, 10, 20}, {20, 10, 100}, 1, 2, 3},
      {"free probes keep every letter", {0, 52, 104}, {0, 0, 0}, 0, 3, 3},
      {"pages unknown: one letter", {0, 52, 104}, {std::nullopt, 0, 0}, 1.5, 1, 1},
      {"one letter only", {0}, {50}, 1.5, 1, 1},
  };
  for (const Case& c : cases) {
    size_t asked = 0;
    const size_t kept = keptLetters(c.probes, c.probePages, [&](size_t letters) {
      ++asked;
      return c.pages.at(letters - 1);
    });
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

// Terms with neighbours one and two edits away, in and past the first
// letters; "bjørn" keeps its ø, which the tokenizer does not fold.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES
  ('A', 1000, 'budget review with the meeting room booked', NULL, 'done'),
  ('B', 2000, 'budge the melting cat and cot', NULL, 'done'),
  ('C', 3000, 'cut the nudget plan for planet reviews', NULL, 'done'),
  ('D', 4000, 'bjørn and bj and brisket cot cot', NULL, 'done'),
  ('E', 5000, 'a review of the budget plan and the planets', NULL, 'done'),
  ('F', 6000, 'meditation retreat in the mountains', NULL, 'recording');
)sql";

class ClosestRepairLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    path_ = new std::string(buildLibrary(dir_->path(), {"schema.sql"}));
    runSql(*path_, kRows);
  }
  static void TearDownTestSuite() {
    delete path_;
    delete dir_;
  }

  // Every term with the first letter of `token` and the finished rows that
  // hold it: what a full scan of the vocabulary reads, with each term's rows
  // looked at.
  static std::vector<IndexedTerm> letterOf(Library& library, const std::string& token) {
    library.connection().execute(
        "CREATE VIRTUAL TABLE IF NOT EXISTS temp.every_term "
        "USING fts5vocab('main', 'dictations_fts', 'row')");
    sqlite::Statement all = library.connection().prepare("SELECT term FROM temp.every_term");
    std::vector<IndexedTerm> terms;
    while (all.step()) {
      const std::string term(all.bytes(0));
      if (!term.starts_with(lettersOf(token).front())) continue;
      const std::string phrase = "\"" + term + "\"";
      sqlite::Statement finished = library.connection().prepare(
          "SELECT count(*) FROM dictations_fts JOIN dictations ON seq = dictations_fts.rowid "
          "WHERE dictations_fts MATCH ? AND status = 'done'",
          std::vector<sqlite::Value>{std::string_view(phrase)});
      terms.push_back({term, finished.step() ? finished.integer(0) : 0});
    }
    return terms;
  }

  static inline TempDir* dir_ = nullptr;
  static inline std::string* path_ = nullptr;
};

TEST_F(ClosestRepairLibrary, AnswersAsAFullScanForOneEdit) {
  const char* tokens[] = {
      "budgett", "bduget", "bugdet", "reveiw", "rveiew",  "meetting", "mteeing",   "cet",
      "cta",     "plna",   "pln",    "plnaet", "bøjrn",   "bjrøn",    "nudgte",    "xyzzy",
      "ca",      "revw",   "pl",     "brskit", "revieww", "planetts", "meditaton",
  };
  // Free probes keep every letter, dear ones only the first.
  for (const double probePages : {0.0, 1.5, 1e9}) {
    SearchTuning tuning;
    tuning.closestProbePages = probePages;
    Library library(*path_, tuning);
    ClosestRepair repair(library.connection(), library.searcher().indexPages(), tuning);
    for (const std::string token : tokens) {
      const std::optional<std::string> full =
          nearestTerm(repairWord(token, tuning), letterOf(library, token));
      // Two edits are seen only past the letters kept.
      if (full && editDistance(token, *full, 2) == 2 && probePages < 1e9) continue;
      EXPECT_EQ(repair.repaired(token), full) << token << " at " << probePages;
    }
  }
}

TEST_F(ClosestRepairLibrary, MayOccurAsksWhetherATermBeginsWithTheForm) {
  const auto form = [](std::vector<std::string> tokens, bool exact) {
    return SearchTerm{.text = tokens.front(), .tokens = tokens, .ends = {}, .exact = exact};
  };
  struct Case {
    SearchTerm form;
    bool may;
  };
  const Case cases[] = {
      {form({"budg"}, false), true},
      {form({"budg"}, true), false},
      {form({"budge"}, true), true},
      {form({"meditaton"}, false), false},
      // A term of a row still being recorded is a term all the same.
      {form({"meditation"}, false), true},
      {form({"zzzz"}, false), false},
      {form({"bj", "rn"}, false), false},
      {form({"bj\u00f8rn", "and"}, false), true},
      {form({"bjo", "and"}, false), false},
  };
  SearchTuning tuning;
  Library library(*path_, tuning);
  ClosestRepair repair(library.connection(), library.searcher().indexPages(), tuning);
  for (const Case& c : cases) {
    EXPECT_EQ(repair.mayOccur(c.form), c.may) << c.form.tokens.front() << " " << c.form.exact;
  }
}

TEST_F(ClosestRepairLibrary, AWordFoundNowhereIsRepairedWhateverItsPages) {
  // Every word counts as filling many pages, as a misspelling between two
  // large terms can; the vocabulary still shows it to be nowhere.
  SearchTuning tuning;
  tuning.closestCommonPages = -1;
  Library library(*path_, tuning);
  Search& search = library.searcher();
  const std::vector<SearchTerm> terms = searchTerms("budgett reveiw", *search.tokenizer());
  const ClosestOutcome outcome = closestMatches(
      {library.connection(), *search.tokenizer(), search.stemmer(), search.indexPages(), tuning},
      terms, {}, 0, 10);
  ASSERT_EQ(outcome.words.repaired.size(), 2u);
  EXPECT_EQ(outcome.words.repaired[0].read, "budget");
  EXPECT_EQ(outcome.words.repaired[1].read, "review");
  EXPECT_TRUE(outcome.words.unknown.empty());
}

// A word that asks after what was said is a word, not a misspelling: found
// nowhere, it is left out, never read as its neighbour one letter away.
TEST(ClosestRepairAsking, AWordThatAsksIsNeverRepaired) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path,
         "INSERT INTO dictations (id, created_at, final_text, status) VALUES "
         "('A', 1000, 'tall trees by the lake', 'done'), ('B', 2000, 'trees in bloom', 'done');");
  struct Case {
    const char* question;
    std::vector<std::string> repaired;
    std::vector<std::string> unknown;
  };
  const Case cases[] = {
      {"talk trees", {}, {"talk"}},
      {"tali trees", {"tall"}, {}},
  };
  for (const Case& c : cases) {
    Library library(path);
    const SearchResult result = library.searchOrClosest(c.question, 10);
    ASSERT_TRUE(result.closest) << c.question;
    std::vector<std::string> repaired;
    for (const auto& repair : result.closest->repaired) repaired.push_back(repair.read);
    EXPECT_EQ(repaired, c.repaired) << c.question;
    EXPECT_EQ(result.closest->unknown, c.unknown) << c.question;
  }
}

}  // namespace
