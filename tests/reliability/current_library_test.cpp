// The server lives beside the desktop app, which closes, replaces and restores
// its library while the server runs. An idle server holds no file of the
// library, so nothing the app does to it can meet the server's connection;
// and every answer comes from the file that is at the path when it is given.
// The app is played by this test process, with SQLite, on the same files.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/open_files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The files of the library (the database, its -wal and -shm) that the
// process holds open.
std::set<std::string> libraryFilesHeld(pid_t pid, const std::string& libraryPath) {
  const auto files = openFilesOf(pid);
  if (!files) {
    ADD_FAILURE() << "cannot list the files the server holds open";
    return {};
  }
  const std::string library = fs::weakly_canonical(libraryPath).string();
  std::set<std::string> held;
  for (const auto& file : *files) {
    if (file.starts_with(library)) held.insert(file);
  }
  return held;
}

// Waits, up to the hang guard, for the server to let go of every file of the
// library; true once it has.
bool waitUntilReleased(pid_t pid, const std::string& libraryPath) {
  const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
  while (!libraryFilesHeld(pid, libraryPath).empty()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class Session {
 public:
  explicit Session(const std::string& directory) : server_(LiveServer::on(directory)) {}
  ~Session() {
    server_.closeInput();
    EXPECT_EQ(server_.wait().status, 0) << server_.errorOutput();
  }

  ToolText call(const std::string& name, const nlohmann::json& arguments = {}) {
    const auto answer = server_.ask(toolCallRequest(nextId_++, name, arguments));
    if (!answer) {
      ADD_FAILURE() << "no answer to " << name;
      return {};
    }
    return toolText(*answer);
  }

  pid_t pid() const { return server_.pid(); }

 private:
  LiveServer server_;
  int nextId_ = 1;
};

sqlite3* openAsApp(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
}

std::string singleText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  std::string text;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    if (const auto* bytes = sqlite3_column_text(statement, 0)) {
      text = reinterpret_cast<const char*>(bytes);
    }
  } else {
    text = std::string("error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  return text;
}

// A library whose personal dictionary holds the one term `term`, which is
// then all that list_dictionary answers.
void buildMarked(const std::string& path, const std::string& term) {
  runSql(path, fixtureText("schema.sql"));
  runSql(path, "INSERT INTO dictionary_terms (term) VALUES ('" + term + "');");
}

}  // namespace

TEST(CurrentLibrary, IdleServerHoldsNoFileOfTheLibrary) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  Session session(dir.path());
  for (const char* tool : {"recent_dictations", "list_dictionary", "search_dictations"}) {
    const ToolText answer = session.call(tool, {{"query", "meeting"}});
    EXPECT_FALSE(answer.isError) << answer.text;
    // No request waits after the answer, so the library is let go at once,
    // well before the time a client takes to ask again.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntilReleased(session.pid(), path)) << tool;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << tool;
  }
}

TEST(CurrentLibrary, ResourceRequestsLetTheLibraryGoAsToolCallsDo) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  LiveServer server(LiveServer::on(dir.path()));
  const nlohmann::json completion = {
      {"ref", {{"type", "ref/resource"}, {"uri", "parlino://dictation/{id}"}}},
      {"argument", {{"name", "id"}, {"value", "8"}}}};
  const std::string requests[] = {
      request(1, "resources/list"),
      request(2, "resources/read", {{"uri", "parlino://dictation/8C1F"}}),
      request(3, "resources/read", {{"uri", "parlino://dictation/none"}}),
      request(4, "completion/complete", completion)};
  for (const auto& line : requests) {
    ASSERT_TRUE(server.ask(line)) << line;
    EXPECT_TRUE(waitUntilReleased(server.pid(), path)) << line;
  }
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
}

// The app's restore: it closes its library, renames a new one over it and
// opens that. A reader holding the old file open kept the old -wal alive, and
// the app's next open replayed it onto the new library.
TEST(CurrentLibrary, AppRenamingANewLibraryOverItLosesNothing) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  constexpr int kNewRows = 40;

  // The app, with changes in its -wal that no checkpoint has merged yet.
  sqlite3* app = openAsApp(path);
  exec(app, "PRAGMA wal_autocheckpoint = 0;");
  exec(app, "INSERT INTO dictionary_terms (term) VALUES ('before the restore');");

  Session session(dir.path());
  EXPECT_NE(session.call("list_dictionary").text.find("before the restore"), std::string::npos);
  EXPECT_TRUE(waitUntilReleased(session.pid(), path));

  sqlite3_close(app);
  const std::string restored = dir.file("restored.sqlite");
  runSql(restored, fixtureText("schema.sql"));
  runSql(restored, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(kNewRows) +
                       ") INSERT INTO dictations (id, created_at, final_text, status) SELECT "
                       "'NEW' || i, 1.0 + i, 'restored note ' || i, 'done' FROM n;");
  fs::rename(restored, path);

  // The app goes on with the new library: a write, and its close merges the
  // log into the file. Then what is on disk is read afresh.
  app = openAsApp(path);
  exec(app, "INSERT INTO dictionary_terms (term) VALUES ('after the restore');");
  sqlite3_close(app);
  app = openAsApp(path);
  EXPECT_EQ(singleText(app, "SELECT count(*) FROM dictations WHERE id LIKE 'NEW%'"),
            std::to_string(kNewRows));
  EXPECT_EQ(singleText(app, "PRAGMA integrity_check"), "ok");
  sqlite3_close(app);

  const ToolText found = session.call("get_dictation", {{"id", "NEW7"}});
  EXPECT_FALSE(found.isError) << found.text;
  EXPECT_NE(found.text.find("restored note 7"), std::string::npos) << found.text;
}

TEST(CurrentLibrary, NextAnswerComesFromTheFileNowAtThePath) {
  struct Case {
    std::string name;
    // Changes the library at `path` (the server has just read "current")
    // and returns what list_dictionary answers next.
    std::function<std::string(const std::string& path, const TempDir& dir)> change;
    bool isError = false;
  };
  const std::vector<Case> cases = {
      {"renamed over",
       [](const std::string& path, const TempDir& dir) {
         buildMarked(dir.file("new.sqlite"), "renamed over");
         fs::rename(dir.file("new.sqlite"), path);
         return std::string("renamed over");
       }},
      {"deleted",
       [](const std::string& path, const TempDir&) {
         fs::remove(path);
         return "Could not open the Parlino library at " + path + ".";
       },
       true},
      {"deleted and made again",
       [](const std::string& path, const TempDir& dir) {
         buildMarked(dir.file("again.sqlite"), "made again");
         fs::remove(path);
         // A copy, not a rename: a new file, which may well get the old
         // one's inode number.
         fs::copy_file(dir.file("again.sqlite"), path);
         return std::string("made again");
       }},
      {"older backup copied in place",
       [](const std::string& path, const TempDir& dir) {
         // The backup was taken before the app renamed the term; the
         // copy writes into the same file.
         const std::string backup = fileBytes(dir.file("backup.sqlite"));
         const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
         EXPECT_GE(fd, 0);
         EXPECT_EQ(write(fd, backup.data(), backup.size()), static_cast<ssize_t>(backup.size()));
         close(fd);
         return std::string("backup");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("library.sqlite");
    buildMarked(path, "backup");
    fs::copy_file(path, dir.file("backup.sqlite"));
    // The app renames the term and merges its log into the file, as its
    // checkpoints do.
    {
      sqlite3* app = openAsApp(path);
      exec(app, "UPDATE dictionary_terms SET term = 'current'; PRAGMA wal_checkpoint(TRUNCATE);");
      sqlite3_close(app);
    }
    Session session(dir.path());
    EXPECT_EQ(session.call("list_dictionary").text, "current");
    const std::string expected = c.change(path, dir);
    const ToolText next = session.call("list_dictionary");
    EXPECT_EQ(next.text, expected);
    EXPECT_EQ(next.isError, c.isError);
  }
}
