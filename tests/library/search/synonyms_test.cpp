// Looking words up in the synonym table, and finding the table at all.

#include "library/search/synonyms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fixture.h"

using namespace parlino;

namespace {

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

TEST(BaseForms, UndoesEnglishEndingsWordFirst) {
  struct Case {
    const char* word;
    std::vector<std::string> forms;
  };
  const Case cases[] = {
      {"pictures", {"pictures", "picture", "pictur"}},
      {"boxes", {"boxes", "boxe", "box"}},
      {"parties", {"parties", "partie", "party", "parti"}},
      // A verb's forms stay as they are: the table's lines are nouns and
      // adjectives, and the noun of a verb's letters means something else.
      {"renewed", {"renewed"}},
      {"renting", {"renting"}},
      {"firemen", {"firemen", "fireman"}},
      // Nor an adjective's: the table lists "larger" where "large" has
      // synonyms, and a noun so ending is no form of another ("planter").
      {"larger", {"larger"}},
      {"planter", {"planter"}},
      {"car", {"car"}},
      // No base shorter than two letters.
      {"is", {"is"}},
      {"es", {"es"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(baseForms(c.word), c.forms) << c.word;
}

TEST(SynonymTable, FindsAWordOrItsBaseForm) {
  const SynonymTable table(
      "big\tlarge\n"
      "bigger\tbig large\n"
      "lone\n"
      "photo\tphotograph exposure\n"
      "picture\timage icon\n"
      "zoo\tmenagerie");  // the last line may lack its line break
  struct Case {
    const char* word;
    std::vector<std::string> synonyms;
  };
  const Case cases[] = {
      {"big", {"large"}},
      {"bigger", {"big", "large"}},  // its own line before any base form
      {"photo", {"photograph", "exposure"}},
      {"photos", {"photograph", "exposure"}},
      {"pictures", {"image", "icon"}},
      {"zoo", {"menagerie"}},
      {"zoos", {"menagerie"}},
      {"lone", {}},
      // Before the first line, between two, after the last; prefixes of a
      // line's word are not that word.
      {"aardvark", {}},
      {"cat", {}},
      {"zulu", {}},
      {"pict", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(table.of(c.word)), c.synonyms) << c.word;
  EXPECT_TRUE(SynonymTable("").of("photo").empty());
}

TEST(Synonyms, ReadsTheFirstTableFoundOnFirstUse) {
  TempDir dir;
  const std::string table = dir.file("synonyms.tsv");
  std::filesystem::create_directory(dir.file("folder"));
  // Not there when the process starts: nothing is read until it is needed.
  Synonyms synonyms({dir.file("missing.tsv"), dir.file("folder"), table, dir.file("other.tsv")});
  std::ofstream(table) << "photo\tpicture\n";
  std::ofstream(dir.file("other.tsv")) << "photo\tsnapshot\n";
  ASSERT_NE(synonyms.table(), nullptr);
  EXPECT_EQ(strings(synonyms.table()->of("photos")), std::vector<std::string>{"picture"});

  Synonyms none({dir.file("missing.tsv"), dir.file("folder")});
  EXPECT_EQ(none.table(), nullptr);
  EXPECT_EQ(Synonyms({}).table(), nullptr);
}

}  // namespace
