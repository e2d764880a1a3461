// A search whose words together match nothing, through the real binary: the
// closest matches, and the answers that stay as they were.

#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/process.h"

namespace {

// Newest last. The project's two dictations say "said", never "say"; "did"
// is in none; "budget" is in three, "Zürich" in one, never together.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES
  ('A', 1700000000, 'The budget for next year', NULL, 'done'),
  ('B', 1700000100, 'What I said about the project update on Monday', NULL, 'done'),
  ('C', 1700000200, 'Budget review moved', NULL, 'done'),
  ('D', 1700000300, 'Flights to Zürich are booked', NULL, 'done'),
  ('E', 1700000400, 'what I said about the project update, again', NULL, 'recording'),
  ('F', 1700000500, 'The project update slipped; I said so', NULL, 'done'),
  ('G', 1700000600, 'budget numbers', NULL, 'done');
)sql";

class ClosestMatches : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    runSql(buildLibrary(dir_->path(), {"schema.sql"}), kRows);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string search(const std::string& query, int limit = 10) {
    const ToolText result =
        callOn(dir_->path(), "search_dictations", {{"query", query}, {"limit", limit}});
    EXPECT_FALSE(result.isError) << result.text;
    return result.text;
  }
  static inline TempDir* dir_ = nullptr;
};

struct Case {
  const char* query;
  const char* answer;
};

TEST_F(ClosestMatches, AnswerNamesTheWordsKeptAndLeftOut) {
  const Case cases[] = {
      // Words found nowhere go first; then the commonest ("I" and "the"
      // are in both remaining rows, "what" in one of them).
      {"what did I say about the project update",
       "No dictations found.\n"
       "Closest matches, keeping \"what\", \"I\", \"about\", \"the\", \"project\", \"update\" and "
       "leaving out \"did\", \"say\":\n\n"
       "[2023-11-14T22:15:00Z \u00B7 id B]\nWhat I said about the project update on Monday"},
      // Every word occurs, never together: the commoner one goes.
      {"budget Zürich",
       "No dictations found.\n"
       "Closest matches, keeping \"Zürich\" and leaving out \"budget\":\n\n"
       "[2023-11-14T22:18:20Z \u00B7 id D]\nFlights to Zürich are booked"},
      // Prefixes and folded diacritics count as they do in any search.
      {"zurich flight budg",
       "No dictations found.\n"
       "Closest matches, keeping \"zurich\", \"flight\" and leaving out \"budg\":\n\n"
       "[2023-11-14T22:18:20Z \u00B7 id D]\nFlights to Zürich are booked"},
      // "again" is only in a dictation still being recorded, which no
      // search shows: it counts as found nowhere.
      {"Zürich again",
       "No dictations found.\n"
       "Closest matches, keeping \"Zürich\" and leaving out \"again\":\n\n"
       "[2023-11-14T22:18:20Z \u00B7 id D]\nFlights to Zürich are booked"},
      // One word found is enough; the limit holds.
      {"project qqq say",
       "No dictations found.\n"
       "Closest matches, keeping \"project\" and leaving out \"qqq\", \"say\":\n\n"
       "[2023-11-14T22:21:40Z \u00B7 id F]\nThe project update slipped; I said so"},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.query, 1), c.answer) << c.query;
}

TEST_F(ClosestMatches, OtherwiseTheAnswerIsAsBefore) {
  const char* unchanged[] = {
      "say",         // one word, found nowhere
      "qqq zzz",     // no word found anywhere
      "\u24d0 say",  // one word the index can hold; the circled letter has no token
  };
  for (const char* query : unchanged) {
    EXPECT_EQ(search(query), "No dictations found.") << query;
  }
  // A search that finds something says nothing more.
  EXPECT_EQ(search("budget numbers"), "[2023-11-14T22:23:20Z \u00B7 id G]\nbudget numbers");
}

}  // namespace
