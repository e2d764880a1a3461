// The questions people ask beside their words: a time window, an app, and
// the pages after the first, answered through the real binary.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using nlohmann::json;

// Rows dated against the clock, since `days` counts back from now; inserted
// oldest first, so seq order is this order. The app names differ only in
// case (slack), in composition (Cafe and a combining acute), or are missing.
const char* kRows =
    "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) VALUES "
    "('OLD4', unixepoch() - 30 * 86400, 'Old release talk.', 'Slack', 1, 'done'),"
    "('MAIL3', unixepoch() - 3 * 86400, 'Release email to the team.', 'Mail', 1, 'done'),"
    "('LOW2', unixepoch() - 2 * 86400, 'Release checklist.', 'slack', 1, 'done'),"
    "('SLK1', unixepoch() - 1 * 86400, 'Friday release notes.', 'Slack', 1, 'done'),"
    "('NOAPP', unixepoch() - 86400, 'Release without an app.', NULL, 1, 'done'),"
    "('EMPTY', unixepoch() - 86400, 'Release from nowhere.', '', 1, 'done'),"
    "('CAFE', unixepoch() - 43200, 'Release party.', 'Cafe' || char(769), 1, 'done'),"
    "('FAIL', unixepoch() - 3600, 'Release draft.', 'Slack', 1, 'failed');";

class Filters : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    runSql(buildLibrary(dir_->path(), {"schema.sql"}), kRows);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static inline TempDir* dir_ = nullptr;
};

TEST_F(Filters, QuestionsAnsweredNewestFirst) {
  using Ids = std::vector<std::string>;
  const struct {
    const char* question;
    const char* tool;
    json arguments;
    Ids expected;
  } cases[] = {
      {"words in the last week",
       "search_dictations",
       {{"query", "release"}, {"days", 7}},
       {"CAFE", "EMPTY", "NOAPP", "SLK1", "LOW2", "MAIL3"}},
      {"words in an app, any case",
       "search_dictations",
       {{"query", "release"}, {"app", "SLACK"}},
       {"SLK1", "LOW2", "OLD4"}},
      {"words in an app in the last two days",
       "search_dictations",
       {{"query", "release"}, {"app", "slack"}, {"days", 2}},
       {"SLK1"}},
      {"an app named with a precomposed letter",
       "search_dictations",
       {{"query", "party"}, {"app", "caf\u00C9"}},
       {"CAFE"}},
      {"words in an app nothing was dictated in",
       "search_dictations",
       {{"query", "release"}, {"app", "Zoom"}},
       {}},
      {"a window that holds none of the words",
       "search_dictations",
       {{"query", "old"}, {"days", 7}},
       {}},
      {"the page after one dictation",
       "search_dictations",
       {{"query", "release"}, {"before", "NOAPP"}, {"limit", 2}},
       {"SLK1", "LOW2"}},
      {"the page after, its id in lower case",
       "search_dictations",
       {{"query", "release"}, {"before", "slk1"}, {"app", "Slack"}},
       {"LOW2", "OLD4"}},
      {"the page after the last",
       "search_dictations",
       {{"query", "release"}, {"before", "OLD4"}},
       {}},
      {"recent in an app", "recent_dictations", {{"app", "Slack"}}, {"SLK1", "LOW2", "OLD4"}},
      {"recent in an app this week",
       "recent_dictations",
       {{"app", "mail"}, {"days", 7}},
       {"MAIL3"}},
      {"recent after one dictation", "recent_dictations", {{"before", "LOW2"}}, {"MAIL3", "OLD4"}},
      {"recent, an unfinished dictation as the page's end",
       "recent_dictations",
       {{"before", "FAIL"}, {"limit", 1}},
       {"CAFE"}},
      {"recent, null for an argument left unset",
       "recent_dictations",
       {{"app", nullptr}, {"before", nullptr}, {"limit", 2}},
       {"CAFE", "EMPTY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const ToolText result = callOn(dir_->path(), c.tool, c.arguments);
    EXPECT_FALSE(result.isError) << result.text;
    if (c.expected.empty()) {
      EXPECT_EQ(result.text, "No dictations found.");
    } else {
      EXPECT_EQ(idsOf(result.text), c.expected) << result.text;
    }
  }
}

TEST_F(Filters, ClosestMatchesKeepToTheFilter) {
  const ToolText result =
      callOn(dir_->path(), "search_dictations", {{"query", "release zebra"}, {"app", "Mail"}});
  EXPECT_FALSE(result.isError);
  const std::string mail = callOn(dir_->path(), "get_dictation", {{"id", "MAIL3"}}).text;
  EXPECT_EQ(result.text,
            "No dictations found.\nClosest matches for \"release\", best first; left out "
            "\"zebra\", found nowhere:\n\n" +
                mail);
}

TEST_F(Filters, BadValuesAreToldApart) {
  const std::string app = "`app` must be the name of an app, as the headers show it.";
  const std::string before = "`before` must be the id of a dictation, as the headers show it.";
  const struct {
    const char* tool;
    json arguments;
    std::string expected;
  } cases[] = {
      {"search_dictations",
       {{"query", "release"}, {"before", "NOPE"}},
       "No dictation with id NOPE."},
      {"recent_dictations", {{"before", "NOPE"}}, "No dictation with id NOPE."},
      {"search_dictations", {{"query", "release"}, {"app", 5}}, app},
      {"search_dictations", {{"query", "release"}, {"app", ""}}, app},
      {"recent_dictations", {{"app", " \t"}}, app},
      {"recent_dictations", {{"app", json::array({"Slack"})}}, app},
      {"search_dictations", {{"query", "release"}, {"before", 7}}, before},
      {"recent_dictations", {{"before", ""}}, before},
      {"search_dictations", {{"app", "Slack"}}, "`query` is required."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    const ToolText result = callOn(dir_->path(), c.tool, c.arguments);
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, c.expected);
  }
}

// `before` names one dictation: the one with exactly that id, else the one
// whose id differs from it only in case, never one of several. Ids that
// differ only in case, and ß beside SS, which upper-casing makes equal.
TEST(FilterBefore, NamesOneDictation) {
  TempDir dir;
  runSql(buildLibrary(dir.path(), {"schema.sql"}),
         "INSERT INTO dictations (id, created_at, final_text, duration, status) VALUES "
         "('P0', 1000, 'Release one.', 1, 'done'), ('x1', 2000, 'Release two.', 1, 'done'),"
         "('X1', 3000, 'Release three.', 1, 'done'), ('\u00DF1', 4000, 'Release four.', 1, 'done'),"
         "('SS1', 5000, 'Release five.', 1, 'done'), ('aB', 6000, 'Release six.', 1, 'done'),"
         "('Ab', 7000, 'Release seven.', 1, 'done'), ('zz9', 8000, 'Release eight.', 1, 'done');");
  const struct {
    const char* before;
    const char* next;  // the id of the row just older, or the error
  } cases[] = {
      {"x1", "P0"},
      {"X1", "x1"},
      {"\u00DF1", "X1"},
      {"Ab", "aB"},
      {"SS1", "\u00DF1"},
      // No id is exactly this; one differs only in case.
      {"ZZ9", "Ab"},
      {"ss1", "\u00DF1"},
      // Two differ only in case: neither is meant more than the other.
      {"ab", "More than one dictation has an id like ab; give `before` as the headers show it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    for (const char* tool : {"recent_dictations", "search_dictations"}) {
      json arguments = {{"before", c.before}, {"limit", 1}};
      if (std::string(tool) == "search_dictations") arguments["query"] = "release";
      const ToolText result = callOn(dir.path(), tool, arguments);
      if (std::string(c.next).size() > 8) {
        EXPECT_TRUE(result.isError) << tool;
        EXPECT_EQ(result.text, c.next) << tool;
      } else {
        EXPECT_FALSE(result.isError) << tool << result.text;
        EXPECT_EQ(idsOf(result.text), std::vector<std::string>{c.next}) << tool;
      }
    }
  }
}

// The app keeps writing while the assistant reads page after page: every
// dictation there was when the walk began is read once, none twice, none
// skipped, and nothing the app adds meanwhile slips in behind the first page.
TEST(FilterWalk, PagesReadEveryDictationOnceWhileTheAppWrites) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path,
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 260) "
         "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) "
         "SELECT printf('W%03d', i), unixepoch() - 86400 + i, 'standup note ' || i, "
         "CASE WHEN i % 2 THEN 'Slack' ELSE 'Mail' END, 1, 'done' FROM n;");
  std::vector<std::string> expected;  // the Slack ones, newest first: 130
  for (int i = 259; i >= 1; i -= 2) {
    char id[8];
    std::snprintf(id, sizeof id, "W%03d", i);
    expected.push_back(id);
  }
  const struct {
    const char* tool;
    json arguments;
  } walks[] = {
      {"recent_dictations", {{"app", "Slack"}, {"limit", 50}}},
      {"search_dictations", {{"query", "standup"}, {"app", "slack"}, {"days", 7}, {"limit", 50}}},
  };
  LiveServer server(LiveServer::on(dir.path()));
  int requestId = 1;
  int written = 0;
  for (const auto& walk : walks) {
    SCOPED_TRACE(walk.tool);
    // What matches when the walk begins: what the app added during an
    // earlier walk, then the 130.
    std::vector<std::string> atStart;
    for (int n = written; n >= 1; --n) atStart.push_back("NEW" + std::to_string(n));
    atStart.insert(atStart.end(), expected.begin(), expected.end());
    std::vector<std::string> read;
    json arguments = walk.arguments;
    for (int page = 0; page < 10; ++page) {
      const auto answer = server.ask(toolCallRequest(requestId++, walk.tool, arguments));
      ASSERT_TRUE(answer);
      const ToolText result = toolText(*answer);
      ASSERT_FALSE(result.isError) << result.text;
      if (result.text == "No dictations found.") break;
      const auto ids = idsOf(result.text);
      read.insert(read.end(), ids.begin(), ids.end());
      arguments["before"] = ids.back();
      // The app adds a matching dictation between every two pages.
      runSql(path,
             "INSERT INTO dictations (id, created_at, final_text, app_name, duration, status) "
             "VALUES ('NEW" +
                 std::to_string(++written) +
                 "', unixepoch(), 'standup note added', 'Slack', 1, 'done')");
    }
    EXPECT_EQ(read, atStart);
    std::set<std::string> once(read.begin(), read.end());
    EXPECT_EQ(once.size(), read.size());
  }
}

}  // namespace
