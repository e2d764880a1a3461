// A search whose words together match nothing, through the real binary: the
// closest matches ranked by relevance, with the heading that says how the
// words were read, and the answers that stay as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/process.h"

namespace {

// Newest last. The proposal (A) is the oldest row, under newer redesign
// notes; "called" is in D, never "calling"; "meeting" and "budget" are in E;
// the newsletter row still being recorded (I) is never shown.
constexpr const char* kRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES
  ('A', 1700000000, 'Globex proposal: price and scope for the portal', NULL, 'done'),
  ('B', 1700000100, 'Website redesign kickoff', NULL, 'done'),
  ('C', 1700000200, 'Redesign of the landing page', NULL, 'done'),
  ('D', 1700000300, 'I called grandma about the plum cake recipe', NULL, 'done'),
  ('E', 1700000400, 'Meeting notes: budget review with Anna', NULL, 'done'),
  ('F', 1700000500, 'Flights to Zürich are booked', NULL, 'done'),
  ('G', 1700000600, 'The newsletter goes out on Fridays', NULL, 'done'),
  ('H', 1700000700, 'Weekly redesign sync', NULL, 'done'),
  ('I', 1700000800, 'quarterly newsletter draft', NULL, 'recording');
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
  static std::string search(const std::string& query, int limit) {
    const ToolText result =
        callOn(dir_->path(), "search_dictations", {{"query", query}, {"limit", limit}});
    EXPECT_FALSE(result.isError) << result.text;
    return result.text;
  }
  static inline TempDir* dir_ = nullptr;
};

struct Case {
  const char* query;
  int limit;
  const char* answer;
};

TEST_F(ClosestMatches, AnswerIsRankedAndSaysHowTheWordsWereRead) {
  const Case cases[] = {
      // The row holding most of the words comes first, though three newer
      // rows hold "redesign"; of those, the shorter and newer next.
      {"Globex proposal redesign price", 2,
       "No dictations found.\n"
       "Closest matches for \"Globex\", \"proposal\", \"redesign\", \"price\", best first:\n\n"
       "[2023-11-14T22:13:20Z \u00B7 id A]\nGlobex proposal: price and scope for the portal\n\n"
       "[2023-11-14T22:25:00Z \u00B7 id H]\nWeekly redesign sync"},
      // Function words are left out: "when", "does", "the" and "out" would
      // otherwise find whatever holds them.
      {"when does the newsletter go out", 1,
       "No dictations found.\n"
       "Closest matches for \"newsletter\", \"go\", best first:\n\n"
       "[2023-11-14T22:23:20Z \u00B7 id G]\nThe newsletter goes out on Fridays"},
      // Another form of a word is found by its stem: "calling" as "call",
      // "cakes" as "cake".
      {"calling grandma about plum cakes", 1,
       "No dictations found.\n"
       "Closest matches for \"calling\", \"grandma\", \"plum\", \"cakes\", best first:\n\n"
       "[2023-11-14T22:18:20Z \u00B7 id D]\nI called grandma about the plum cake recipe"},
      // Misspellings are read as the nearest term with their first letter,
      // and the heading says so; "meetting" needs no repair, its stem
      // "meet" is found.
      {"meetting budgett reveiw", 1,
       "No dictations found.\n"
       "Closest matches for \"meetting\", \"budget\", \"review\", best first; read "
       "\"budgett\" as \"budget\", \"reveiw\" as \"review\":\n\n"
       "[2023-11-14T22:20:00Z \u00B7 id E]\nMeeting notes: budget review with Anna"},
      // One word alone is repaired too.
      {"Zurch", 1,
       "No dictations found.\n"
       "Closest matches for \"zurich\", best first; read \"Zurch\" as \"zurich\":\n\n"
       "[2023-11-14T22:21:40Z \u00B7 id F]\nFlights to Zürich are booked"},
      // A word with no term near it is left out and named.
      {"budget qqqq", 1,
       "No dictations found.\n"
       "Closest matches for \"budget\", best first; left out \"qqqq\", found nowhere:\n\n"
       "[2023-11-14T22:20:00Z \u00B7 id E]\nMeeting notes: budget review with Anna"},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.query, c.limit), c.answer) << c.query;
}

TEST_F(ClosestMatches, OtherwiseTheAnswerIsAsBefore) {
  const char* unchanged[] = {
      "qqq zzzz",   // no word found anywhere, and none near
      "\u24d0",     // no word the index can hold
      "quarterly",  // only in a dictation still being recorded, and nothing near
  };
  for (const char* query : unchanged) {
    EXPECT_EQ(search(query, 10), "No dictations found.") << query;
  }
  // A search that finds something says nothing more, newest first.
  EXPECT_EQ(search("redesign", 2),
            "[2023-11-14T22:25:00Z \u00B7 id H]\nWeekly redesign sync\n\n"
            "[2023-11-14T22:16:40Z \u00B7 id C]\nRedesign of the landing page");
}

// Repairs read from the library as the answer shows it: a misspelling is read
// as a term of a finished dictation, a word already asked for is used once,
// and a word too long to repair is left out without costing the others.
// "deplay" is in two dictations that failed, "deplby" in one finished.
constexpr const char* kRepairRows = R"sql(
INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES
  ('A', 1700000000, 'pneumonoultramicroscopicsilicovolcanoconiosis is a long word', NULL,
   'done'),
  ('B', 1700000100, 'Budget review with Anna', NULL, 'done'),
  ('C', 1700000200, 'deplay the build', NULL, 'failed'),
  ('D', 1700000300, 'deplay again', NULL, 'failed'),
  ('E', 1700000400, 'deplby notes', NULL, 'done');
)sql";

class ClosestRepairs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    runSql(buildLibrary(dir_->path(), {"schema.sql"}), kRepairRows);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static inline TempDir* dir_ = nullptr;
};

TEST_F(ClosestRepairs, WordsAreRepairedFromFinishedDictationsOnceEach) {
  const std::string budgetRow = "[2023-11-14T22:15:00Z \u00B7 id B]\nBudget review with Anna";
  struct RepairCase {
    std::string query;
    std::string answer;
  };
  std::vector<RepairCase> cases = {
      // The commoner term lies only in dictations that failed.
      {"deploy",
       "No dictations found.\n"
       "Closest matches for \"deplby\", best first; read \"deploy\" as \"deplby\":\n\n"
       "[2023-11-14T22:20:00Z \u00B7 id E]\ndeplby notes"},
      // A misspelling of a word already asked for adds nothing to the words.
      {"budget budgett",
       "No dictations found.\n"
       "Closest matches for \"budget\", best first; read \"budgett\" as \"budget\":\n\n" +
           budgetRow},
      {"budgett budget",
       "No dictations found.\n"
       "Closest matches for \"budget\", best first; read \"budgett\" as \"budget\":\n\n" +
           budgetRow},
      // A word one edit from a function word ("with") is not read as one:
      // function words are left out of every question.
      {"budget wiht",
       "No dictations found.\n"
       "Closest matches for \"budget\", best first; left out \"wiht\", found nowhere:\n\n" +
           budgetRow},
      // A word longer than any repair reaches is left out, one edit from a
      // term or not, and the other words still answer.
      {"budget pneumonoultramicroscopicsilicovolcanokoniosis",
       "No dictations found.\n"
       "Closest matches for \"budget\", best first; left out "
       "\"pneumonoultramicroscopicsilicovolcanokoniosis\", found nowhere:\n\n" +
           budgetRow},
  };
  // Eleven words of 300 letters beside one that is found: each left out at
  // once, where repairing them cost seconds and gigabytes.
  std::string longQuery = "budget";
  std::string longWords;
  for (char letter = 'c'; letter < 'c' + 11; ++letter) {
    const std::string word(300, letter);
    longQuery += " " + word;
    longWords += std::string(longWords.empty() ? "" : ", ") + "\"" + word + "\"";
  }
  const std::string longAnswer =
      "No dictations found.\nClosest matches for \"budget\", best first; "
      "left out " +
      longWords + ", found nowhere:\n\n" + budgetRow;
  cases.push_back({longQuery, longAnswer});
  for (const RepairCase& c : cases) {
    const ToolText result =
        callOn(dir_->path(), "search_dictations", {{"query", c.query}, {"limit", 5}});
    EXPECT_FALSE(result.isError) << result.text;
    EXPECT_EQ(result.text, c.answer) << c.query;
  }
}

// Closest matches read page by page, each page cut by the answer's bound:
// every page says where the next starts in the same ranking, and the walk
// shows each row once, as a record or folded under one. Sixty rows hold
// "budget" once in texts of forty lengths, so bm25's order is not their age,
// and twenty are near-copies of others (the same words as often).
TEST(ClosestMatchesPages, AWalkShowsEachRowOnce) {
  TempDir dir;
  std::string sql = "BEGIN;";
  for (int i = 0; i < 60; ++i) {
    std::string text = "budget";
    for (int w = 0; w < 480 + (i * 37) % 40; ++w) text += " word";
    sql += "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('r" +
           std::to_string(i) + "', " + std::to_string(1700000000 + i) + ", '" + text +
           "', 'done');";
  }
  sql += "COMMIT;";
  runSql(buildLibrary(dir.path(), {"schema.sql"}), sql);

  std::vector<std::string> shown;
  int folded = 0;  // records with near-copies under them
  nlohmann::json arguments = {{"query", "budget zqxj"}, {"limit", 50}};
  int pages = 0;
  for (; pages < 10; ++pages) {
    const ToolText answer = callOn(dir.path(), "search_dictations", arguments);
    ASSERT_FALSE(answer.isError) << answer.text;
    ASSERT_TRUE(answer.text.starts_with("No dictations found.\nClosest matches for \"budget\""))
        << answer.text.substr(0, 300);
    for (size_t at = answer.text.find("\u00B7 id "); at != std::string::npos;
         at = answer.text.find("\u00B7 id ", at + 1)) {
      const size_t start = at + std::string("\u00B7 id ").size();
      shown.push_back(answer.text.substr(start, answer.text.find(']', start) - start));
    }
    for (size_t at = answer.text.find(" more like this: "); at != std::string::npos;
         at = answer.text.find(" more like this: ", at + 1)) {
      const size_t end = answer.text.find(']', at);
      for (size_t id = answer.text.find("id ", at); id < end; id = answer.text.find("id ", id)) {
        id += 3;
        const size_t stop = std::min(answer.text.find(',', id), end);
        shown.push_back(answer.text.substr(id, stop - id));
      }
      ++folded;
    }
    // The last line says how to read on, when anything is left.
    const size_t offset = answer.text.find("`offset` set to ");
    const size_t before = answer.text.find("`before` set to ");
    if (offset != std::string::npos) {
      arguments["offset"] = std::stoi(answer.text.substr(offset + 16));
    } else if (before != std::string::npos) {
      const size_t start = before + 16;
      arguments["before"] = answer.text.substr(start, answer.text.find('.', start) - start);
    } else {
      ++pages;
      break;
    }
  }
  EXPECT_EQ(pages, 3);
  EXPECT_GT(folded, 0);
  std::vector<std::string> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a row shown twice";
  EXPECT_EQ(shown.size(), 60u);
}

std::string searchIn(const TempDir& dir, const nlohmann::json& arguments) {
  const ToolText result = callOn(dir.path(), "search_dictations", arguments);
  EXPECT_FALSE(result.isError) << result.text;
  return result.text;
}

// A reminder dictated again and again, each time with another day, and the
// one dictation that holds the details. The copies are short and hold every
// word, so bm25 puts all four first: folded, they take one place, the
// details come second, and every copy's id is still in the answer.
TEST(ClosestMatchesNearCopies, CopiesAreFoldedUnderTheBestAndNamed) {
  TempDir dir;
  runSql(buildLibrary(dir.path(), {"schema.sql"}), R"sql(
INSERT INTO dictations (id, created_at, final_text, status) VALUES
  ('P', 1700000000, 'Renewal of the car insurance: the new policy starts on the 1st, with a deductible of 300 and the bonus kept.', 'done'),
  ('C1', 1700000100, 'Renew the car insurance before Sunday.', 'done'),
  ('C2', 1700000200, 'Renew the car insurance before Friday.', 'done'),
  ('C3', 1700000300, 'renew the Car Insurance before 27 November!', 'done'),
  ('C4', 1700000400, 'Renew the car insurance before today.', 'done'),
  ('X', 1700000500, 'Car wash on Saturday', 'done');
)sql");
  // The program reads "insurance" also as "policy" where its build made
  // the synonym table.
  const std::string policy =
      PARLINO_SYNONYM_TABLE_BUILT ? "; \"insurance\" also read as \"policy\"" : "";
  EXPECT_EQ(
      searchIn(dir, {{"query", "renew car insurance zqxj"}, {"limit", 2}}),
      "No dictations found.\n"
      "Closest matches for \"renew\", \"car\", \"insurance\", best first" +
          policy +
          "; near-copies (the "
          "same words but for numbers, dates and times) are folded under the best of them, and "
          "`offset` counts them as shown; left out \"zqxj\", found nowhere:\n\n"
          "[2023-11-14T22:20:00Z \u00B7 id C4]\nRenew the car insurance before today.\n"
          "[3 more like this: id C2, id C1, id C3]\n\n"
          "[2023-11-14T22:13:20Z \u00B7 id P]\nRenewal of the car insurance: the new policy "
          "starts on the 1st, with a deductible of 300 and the bonus kept.");
  // `offset` counts the folded rows: the next page starts after all five.
  EXPECT_EQ(searchIn(dir, {{"query", "renew car insurance zqxj"}, {"limit", 2}, {"offset", 5}}),
            "No dictations found.\n"
            "Closest matches for \"renew\", \"car\", \"insurance\", best first, from the 6th on" +
                policy +
                "; left out \"zqxj\", found nowhere:\n\n"
                "[2023-11-14T22:21:40Z \u00B7 id X]\nCar wash on Saturday");
}

// A question naming the kind of app: a row made in a mail app holds "email"
// as if its text did, so M comes before the shorter, newer N holding the
// other words, and S, holding one word and the app, ties with N on words
// and wins on bm25 (the app weighs as a word found once); N is still shown,
// since the app is evidence, never a filter.
TEST(ClosestMatchesApps, AnAppOfTheKindNamedWeighsAsAWordHeld) {
  TempDir dir;
  runSql(buildLibrary(dir.path(), {"schema.sql"}), R"sql(
INSERT INTO dictations (id, created_at, final_text, app_name, status) VALUES
  ('M', 1700000000, 'Dear landlord, the heating in the flat has been broken since Monday.', 'Mail', 'done'),
  ('N', 1700000100, 'The landlord says the heating is fixed', 'Notes', 'done'),
  ('S', 1700000200, 'Ask about the heating bill', 'Mail', 'done');
)sql");
  struct Asked {
    const char* query;
    const char* answer;
  };
  const Asked cases[] = {
      {"that email to the landlord about the heating",
       "No dictations found.\n"
       "Closest matches for \"landlord\", \"heating\", best first; \"email\" read as dictated "
       "in a mail app:\n\n"
       "[2023-11-14T22:13:20Z \u00B7 Mail \u00B7 id M]\nDear landlord, the heating in the flat "
       "has been broken since Monday.\n\n"
       "[2023-11-14T22:16:40Z \u00B7 Mail \u00B7 id S]\nAsk about the heating bill\n\n"
       "[2023-11-14T22:15:00Z \u00B7 Notes \u00B7 id N]\nThe landlord says the heating is fixed"},
      // Without it, the shorter row holding as many words comes first.
      {"the landlord about the heating zqxj",
       "No dictations found.\n"
       "Closest matches for \"landlord\", \"heating\", best first; left out \"zqxj\", found "
       "nowhere:\n\n"
       "[2023-11-14T22:15:00Z \u00B7 Notes \u00B7 id N]\nThe landlord says the heating is fixed\n\n"
       "[2023-11-14T22:13:20Z \u00B7 Mail \u00B7 id M]\nDear landlord, the heating in the flat "
       "has been broken since Monday.\n\n"
       "[2023-11-14T22:16:40Z \u00B7 Mail \u00B7 id S]\nAsk about the heating bill"},
  };
  for (const Asked& c : cases) {
    EXPECT_EQ(searchIn(dir, {{"query", c.query}, {"limit", 3}}), c.answer) << c.query;
  }
}

}  // namespace
