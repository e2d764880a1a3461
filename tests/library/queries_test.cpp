#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "support/fixture.h"

using namespace parlino;

using namespace std::string_literals;

namespace {

std::vector<std::string> ids(const std::vector<Dictation>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.id);
  return out;
}

// The shared rows: seq 1 8C1F, 2 77AB, 3 D1E5, 4 OLD1 (oldest created_at),
// 5 FA11 (failed), 6 EMP7 (empty final text).
class SharedLibrary : public ::testing::Test {
 protected:
  TempDir dir_;
  Library library_{buildLibrary(dir_.path())};
};

}  // namespace

TEST_F(SharedLibrary, RecentListsFinishedDictationsBySeqNotByDate) {
  const auto rows = library_.recent(50, std::nullopt);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"EMP7", "OLD1", "D1E5", "77AB", "8C1F"}));
  EXPECT_EQ(ids(library_.recent(2, std::nullopt)), (std::vector<std::string>{"EMP7", "OLD1"}));

  ASSERT_EQ(rows.size(), 5u);
  // An empty final text gives way to the raw transcript.
  EXPECT_EQ(rows[0].text, "raw only transcript about deploys");
  EXPECT_EQ(rows[0].rawText, "raw only transcript about deploys");

  const Dictation& mail = rows[4];
  EXPECT_EQ(mail.createdAt, 1738332309.75);
  EXPECT_EQ(mail.text, "Book the flight for Monday.");
  EXPECT_EQ(mail.rawText, "um book the the flight for monday");
  EXPECT_EQ(mail.appName, "Mail");
  EXPECT_EQ(mail.duration, 4.5);
  EXPECT_EQ(rows[3].appName, std::nullopt);  // 77AB has no app name
  EXPECT_EQ(rows[2].rawText, std::nullopt);  // D1E5 has no raw transcript
}

TEST_F(SharedLibrary, RecentSinceIncludesTheExactInstantAndNothingEarlier) {
  const double dentist = 1738224000.0;  // created_at of 77AB
  EXPECT_EQ(ids(library_.recent(50, dentist)),
            (std::vector<std::string>{"EMP7", "D1E5", "77AB", "8C1F"}));
  EXPECT_EQ(ids(library_.recent(50, std::nextafter(dentist, INFINITY))),
            (std::vector<std::string>{"EMP7", "D1E5", "8C1F"}));
  EXPECT_EQ(ids(library_.recent(2, dentist)), (std::vector<std::string>{"EMP7", "D1E5"}));
}

TEST_F(SharedLibrary, SearchMatchesEveryWordAsAPrefixAmongFinishedDictations) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // FA11 ("Deploy script failed") matches but is not done; EMP7 matches by
      // its raw transcript only.
      {"deploy", {"EMP7", "D1E5"}},
      {"deploy Friday", {"D1E5"}},
      // By seq: OLD1 was imported last with the oldest date.
      {"the", {"OLD1", "D1E5", "77AB", "8C1F"}},
      {"cafe", {"OLD1"}},
      {"caf\u00E9", {"OLD1"}},
      {"ROADMAP", {}},
      // Query syntax in the text is searched as words, never parsed.
      {"\"the\" -friday NEAR(the) dentist* OR", {}},
      {"the AND dentist", {}},
      {"call the", {"77AB"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(library_.search(c.text, 50)), c.expected) << c.text;
  }
  EXPECT_EQ(ids(library_.search("the", 2)), (std::vector<std::string>{"OLD1", "D1E5"}));
}

TEST_F(SharedLibrary, SearchKeepsTheRecordShape) {
  const auto rows = library_.search("deploys", 10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "EMP7");
  EXPECT_EQ(rows[0].createdAt, 1738420000.0);
  EXPECT_EQ(rows[0].text, "raw only transcript about deploys");
  EXPECT_EQ(rows[0].rawText, "raw only transcript about deploys");
  EXPECT_EQ(rows[0].appName, "Notes");
  EXPECT_EQ(rows[0].duration, 1.5);
}

TEST_F(SharedLibrary, DictionaryIsOrderedWithAsciiCaseFolded) {
  const auto entries = dictionaryOf(library_);
  std::vector<std::string> terms;
  std::vector<std::optional<std::string>> replacements;
  for (const auto& entry : entries) {
    terms.push_back(entry.term);
    replacements.push_back(entry.replacement);
  }
  EXPECT_EQ(terms, (std::vector<std::string>{"apple", "Banana", "cherry", "gonna", "Kubernetes"}));
  // An empty replacement is kept as such; only NULL means none.
  EXPECT_EQ(replacements, (std::vector<std::optional<std::string>>{"", "banana split", std::nullopt,
                                                                   "going to", std::nullopt}));
}

TEST(Dictation, ByIdCasingRules) {
  TempDir dir;
  Library library(buildLibrary(dir.path(), {"schema.sql", "lookup.sql"}));
  struct Case {
    std::string asked;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"LOUD1", "LOUD1"},
      {"loud1", "LOUD1"},  // upper-cased by the first statement
      {"quiet1", "quiet1"},
      {"QUIET1", "quiet1"},  // the lower() fallback
      {"qUiEt1", "quiet1"},
      // Only the first statement knows letters beyond ASCII.
      {"\u00E91", "\u00C91"},      // é1 finds É1
      {"\u00C92", std::nullopt},   // É2 does not find é2
      {"\u00E92", "\u00E92"},      // é2 finds itself through the fallback
      {"stra\u00DFe", "STRASSE"},  // the full mapping: ß becomes SS
      {"failed9", "FAILED9"},      // any status
      {"PADDED", std::nullopt},    // not trimmed ...
      {" padded ", " PADDED "},    // ... either way
      {"", std::nullopt},
      {"NOPE", std::nullopt},
      {"ABC", "ABC"},
      // The whole id is bound, NUL and all.
      {"ABC\0XYZ"s, "ABC\0XYZ"s},
      {"abc\0xyz"s, "ABC\0XYZ"s},
      {"ABC\0ZZZ"s, std::nullopt},
      {"ABC\0"s, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto dictation = library.dictation(c.asked);
    EXPECT_EQ(dictation ? std::optional(dictation->id) : std::nullopt, c.found)
        << "asked for \"" << c.asked << "\" (" << c.asked.size() << " bytes)";
  }
}

TEST_F(SharedLibrary, DictationReadsTheWholeRecordInAnyState) {
  const auto failed = library_.dictation("fa11");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->id, "FA11");
  EXPECT_EQ(failed->text, "Deploy script failed halfway.");
  EXPECT_EQ(failed->appName, "Terminal");
  EXPECT_EQ(failed->duration, 2.5);

  const auto empty = library_.dictation("EMP7");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text, "raw only transcript about deploys");
}

TEST(LooseTable, NullColumnsReadAsDefaults) {
  TempDir dir;
  Library library(buildLibrary(dir.path(), {"loose.sql"}));

  // NOTX (empty final, NULL raw), NULLX (no text at all) and NOSTATUS are left out.
  const auto rows = library.recent(50, std::nullopt);
  ASSERT_EQ(ids(rows), (std::vector<std::string>{"KEEP", ""}));

  EXPECT_EQ(rows[0].text, "final kept");  // a non-empty final text wins over raw
  EXPECT_EQ(rows[0].rawText, "raw differs");
  EXPECT_EQ(rows[0].createdAt, 30.25);

  const Dictation& bare = rows[1];
  EXPECT_EQ(bare.id, "");
  EXPECT_EQ(bare.createdAt, 0);
  EXPECT_EQ(bare.text, "raw when final is NULL");
  EXPECT_EQ(bare.rawText, "raw when final is NULL");
  EXPECT_EQ(bare.appName, std::nullopt);
  EXPECT_EQ(bare.duration, 0);

  // Dictations without text are still found by id, with empty text.
  const auto nothing = library.dictation("NULLX");
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->text, "");
  EXPECT_EQ(nothing->rawText, std::nullopt);
  EXPECT_EQ(nothing->duration, 0);

  const auto entries = dictionaryOf(library);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].term, "");  // NULL sorts first
  EXPECT_EQ(entries[0].replacement, "from nothing");
  EXPECT_EQ(entries[1].term, "zeta");
}

TEST(OddBytes, IllFormedUtf8IsReplacedAndNulKeptWhole) {
  TempDir dir;
  Library library(buildLibrary(dir.path(), {"schema.sql", "odd_bytes.sql"}));

  const auto rows = library.recent(50, std::nullopt);
  ASSERT_EQ(rows.size(), 2u);
  const Dictation& nul = rows[0];
  EXPECT_EQ(nul.id, "NUL1");
  EXPECT_EQ(nul.text, "before\0after"s);
  EXPECT_EQ(nul.rawText, "raw\0tail"s);
  EXPECT_EQ(nul.appName, "App\0Name"s);

  // One U+FFFD for each maximal ill-formed subsequence.
  const Dictation& bad = rows[1];
  EXPECT_EQ(bad.id, "I\uFFFD\uFFFDD");
  EXPECT_EQ(bad.text, "OK\uFFFD");
  EXPECT_EQ(bad.rawText, "ra\uFFFD");
  EXPECT_EQ(bad.appName, "\uFFFD\uFFFD\uFFFD");

  const auto found = library.dictation("nul1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, "before\0after"s);

  const auto entries = dictionaryOf(library);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].term, "t\uFFFD");
  EXPECT_EQ(entries[0].replacement, "x\0y"s);
}
