// A library with a page overwritten by garbage: the call that meets it is
// answered with SQLite's message as an error result (never with the rows read
// before it, which would pass a failure off as an answer), and the server
// goes on answering what does not touch the page.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/process.h"

namespace {

using nlohmann::json;

constexpr int kPageSize = 4096;

// The root page of a table or index, as the schema records it.
int rootPage(const std::string& path, const std::string& name) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1, &statement,
                     nullptr);
  sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const int page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return page;
}

// SQLite's own message for a statement on the library, read directly.
std::string sqliteMessage(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  std::string message = sqlite3_errmsg(db);
  sqlite3_close(db);
  return message;
}

// Overwrites one page with the same pseudo-random bytes every run.
void corruptPage(const std::string& path, int page) {
  std::mt19937 random(20250201);
  std::string garbage(kPageSize, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(page - 1) * kPageSize);
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

struct Call {
  std::string name;
  json arguments;
};

}  // namespace

TEST(CorruptPage, CallMeetingItGetsSQLiteMessageAndTheNextCallWorks) {
  struct Case {
    std::string object;  // whose root page is overwritten
    Call broken;         // a call that reads that page
    Call intact;         // a call that does not
  };
  // Statements that read each object, to learn what SQLite says about it.
  const std::map<std::string, std::string> probes = {
      {"dictations", "SELECT * FROM dictations"},
      {"dictations_fts_data", "SELECT rowid FROM dictations_fts('deploy')"},
      {"dictionary_terms", "SELECT * FROM dictionary_terms"},
  };
  const Call search{"search_dictations", {{"query", "deploy"}}};
  const Call recent{"recent_dictations", json::object()};
  const Call byId{"get_dictation", {{"id", "8c1f"}}};
  const Call dictionary{"list_dictionary", json::object()};
  const std::vector<Case> cases = {
      {"dictations", recent, dictionary},     {"dictations", byId, dictionary},
      {"dictations", search, dictionary},     {"dictations_fts_data", search, recent},
      {"dictionary_terms", dictionary, byId},
  };

  TempDir pristineDir;
  const std::string pristine = buildLibrary(pristineDir.path());
  // The writer's close folds the log into the file, so every page is in it.
  ASSERT_FALSE(std::filesystem::exists(pristine + "-wal"));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.object + ": " + c.broken.name + " " + c.broken.arguments.dump());
    TempDir dir;
    const std::string path = dir.file("library.sqlite");
    std::filesystem::copy_file(pristine, path);
    const int page = rootPage(path, c.object);
    ASSERT_GT(page, 1);
    corruptPage(path, page);

    const ServerRun run =
        runServerOn(dir.path(), toolCallRequest(1, c.broken.name, c.broken.arguments) +
                                    toolCallRequest(2, c.intact.name, c.intact.arguments) +
                                    toolCallRequest(3, c.broken.name, c.broken.arguments));
    EXPECT_EQ(run.exitStatus, 0);
    const auto parsed = answers(run.out);
    ASSERT_EQ(parsed.size(), 3u) << run.out;

    const ToolText broken = toolText(parsed[0]);
    EXPECT_TRUE(broken.isError);
    EXPECT_EQ(broken.text, sqliteMessage(path, probes.at(c.object)));
    std::printf("[ corrupt ] %s page %d, %s: %s\n", c.object.c_str(), page, c.broken.name.c_str(),
                broken.text.c_str());

    const ToolText intact = toolText(parsed[1]);
    EXPECT_EQ(intact.text, callOn(pristineDir.path(), c.intact.name, c.intact.arguments).text);
    EXPECT_FALSE(intact.isError);

    // The same call fails the same way again: nothing was kept from before.
    const ToolText again = toolText(parsed[2]);
    EXPECT_TRUE(again.isError);
    EXPECT_EQ(again.text, broken.text);
  }
}
