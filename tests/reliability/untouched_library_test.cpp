// The server never changes the user's library: not its bytes, not the files
// beside it (SQLite's own -wal and -shm excepted), and it never creates one
// that is missing. Run as an unprivileged user in a directory it cannot
// write, it reads the library in full unless the app has changes pending
// that it cannot read, and then says so.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "support/conversation.h"
#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::set<std::string> filesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string conversation(int repeats) {
  std::string input;
  for (int i = 0; i < repeats; ++i) {
    for (const auto& line : everyToolConversation(i * 100)) input += line;
    input += "not json\n";
  }
  return input;
}

}  // namespace

TEST(UntouchedLibrary, LongRunLeavesTheFileByteForByte) {
  for (const bool wal : {true, false}) {
    SCOPED_TRACE(wal ? "WAL library" : "rollback-journal library");
    TempDir dir;
    const std::string path = buildLibrary(dir.path());
    if (!wal) runSql(path, "PRAGMA journal_mode = DELETE;");
    const std::string before = fileBytes(path);

    const int repeats = 40;
    const ServerRun run = runServerOn(dir.path(), conversation(repeats));
    EXPECT_EQ(run.exitStatus, 0);
    const auto parsed = answers(run.out);
    EXPECT_EQ(parsed.size(), repeats * (everyToolConversation().size() + 1));

    EXPECT_TRUE(fileBytes(path) == before) << "the library's bytes changed";
    std::set<std::string> allowed = {"library.sqlite"};
    if (wal) allowed.insert({"library.sqlite-wal", "library.sqlite-shm"});
    for (const auto& name : filesIn(dir.path())) {
      EXPECT_TRUE(allowed.contains(name)) << "a new file beside the library: " << name;
    }
    if (wal && fs::exists(path + "-wal")) {
      EXPECT_EQ(fs::file_size(path + "-wal"), 0u) << "the server wrote to the log";
    }
  }
}

TEST(UntouchedLibrary, MissingLibraryIsNeverCreated) {
  TempDir dir;
  const std::string missingDirectory = dir.file("not/there");
  for (const auto& directory : {dir.path(), missingDirectory}) {
    SCOPED_TRACE(directory);
    const ServerRun run = runServerOn(directory, conversation(2));
    EXPECT_EQ(run.exitStatus, 0);
    for (const auto& answer : answers(run.out)) {
      if (!answer.contains("result") || !answer["result"].contains("isError")) continue;
      EXPECT_EQ(toolText(answer).text,
                "Could not open the Parlino library at " + directory + "/library.sqlite.");
    }
  }
  EXPECT_TRUE(filesIn(dir.path()).empty());
  EXPECT_FALSE(fs::exists(missingDirectory));
}

namespace {

// Runs the server as nobody (through setpriv) on `directory` and returns each
// tool result of the every-tool conversation, in order.
std::vector<ToolText> toolResultsAsNobody(const std::string& binary, const std::string& directory) {
  auto options = LiveServer::on(directory);
  options.wrapper = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  options.binary = binary;
  LiveServer server(options);
  std::vector<ToolText> results;
  for (const auto& line : everyToolConversation()) {
    const auto answer = server.ask(line);
    if (!answer) break;
    if (answer->contains("result") && answer->at("result").contains("isError")) {
      results.push_back(toolText(*answer));
    }
  }
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0) << server.errorOutput();
  return results;
}

std::vector<ToolText> toolResultsAsRoot(const std::string& directory) {
  std::string input;
  for (const auto& line : everyToolConversation()) input += line;
  std::vector<ToolText> results;
  for (const auto& answer : answers(runServerOn(directory, input).out)) {
    if (answer.contains("result") && answer.at("result").contains("isError")) {
      results.push_back(toolText(answer));
    }
  }
  return results;
}

}  // namespace

TEST(UntouchedLibrary, UnprivilegedServerInADirectoryItCannotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to nobody with setpriv";
  if (system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is missing";

  // Everything nobody needs is world-readable; nothing is writable by it.
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string binary = dir.file("parlino-mcp");
  fs::copy_file(serverBinary(), binary);
  ASSERT_EQ(chmod(binary.c_str(), 0755), 0);

  enum class App { closed, reading, writing };
  struct Case {
    std::string name;
    bool wal;
    // The desktop app holds the library open (so -shm exists); while writing
    // it has changes in its -wal, and there -wal and -shm are its own alone.
    App app;
    bool readsNormally;
  };
  const std::vector<Case> cases = {
      {"rollback journal", false, App::closed, true},
      {"WAL, -shm cannot be created", true, App::closed, true},
      {"WAL, the app's -shm present", true, App::reading, true},
      {"WAL, the app's changes pending in a private -wal", true, App::writing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string directory = dir.file(std::to_string(&c - cases.data()));
    ASSERT_TRUE(fs::create_directory(directory));
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    const std::string path = buildLibrary(directory);
    if (!c.wal) runSql(path, "PRAGMA journal_mode = DELETE;");

    sqlite3* app = nullptr;
    if (c.app != App::closed) {
      ASSERT_EQ(sqlite3_open(path.c_str(), &app), SQLITE_OK);
      const char* sql = c.app == App::writing
                            ? "INSERT INTO dictionary_terms (term) VALUES ('pending')"
                            : "SELECT count(*) FROM dictations";
      ASSERT_EQ(sqlite3_exec(app, sql, nullptr, nullptr, nullptr), SQLITE_OK);
      if (c.app == App::writing) {
        // SQLite gives them the database's own permissions; made private,
        // the server can read neither.
        ASSERT_EQ(chmod((path + "-wal").c_str(), 0600), 0);
        ASSERT_EQ(chmod((path + "-shm").c_str(), 0600), 0);
      }
    }
    const std::string before = fileBytes(path);
    const std::set<std::string> filesBefore = filesIn(directory);

    // What the same library answers to a server that may write beside it; a
    // copy, since such a server leaves its -wal and -shm behind.
    TempDir referenceDir;
    buildLibrary(referenceDir.path());
    const auto expected = toolResultsAsRoot(referenceDir.path());
    const auto got = toolResultsAsNobody(binary, directory);
    ASSERT_EQ(got.size(), expected.size());
    const std::string pendingChanges =
        "Could not read the Parlino library at " + path +
        ": the app has changes in progress, and reading them needs library.sqlite-shm in " +
        directory +
        ", which this server may not create or open. Run the server as the user who "
        "runs the app, or let it write to " +
        directory + ".";
    for (size_t i = 0; i < got.size(); ++i) {
      if (c.readsNormally) {
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].isError, expected[i].isError);
      } else {
        // The library is opened before the tool is chosen: every call says why.
        EXPECT_EQ(got[i].text, pendingChanges);
        EXPECT_TRUE(got[i].isError);
      }
    }
    // --check opens the library the same way, and says what to do.
    auto checkOptions = LiveServer::on(directory);
    checkOptions.wrapper = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    checkOptions.binary = binary;
    checkOptions.arguments = {"--check", "--data-dir", directory};
    LiveServer check(checkOptions);
    std::string verdict;
    while (const auto line = check.readLine()) {
      if (line->starts_with("Verdict:")) verdict = *line;
    }
    EXPECT_EQ(check.wait().status, c.readsNormally ? 0 : 1);
    if (c.readsNormally) {
      EXPECT_EQ(verdict, "Verdict:         OK: all five tools can read this library.");
    } else {
      EXPECT_EQ(verdict, "Verdict:         NOT USABLE: every tool would fail with \"" +
                             pendingChanges +
                             "\". Fix: the app has changes in library.sqlite-wal, and to read "
                             "them SQLite must create or open library.sqlite-shm in " +
                             directory +
                             ", which this user cannot; run the server as the user who owns the "
                             "library, or let this user write that folder. Closing the app also "
                             "works: it folds its changes into the library.");
    }
    EXPECT_TRUE(fileBytes(path) == before);
    EXPECT_EQ(filesIn(directory), filesBefore);
    if (app != nullptr) sqlite3_close(app);
  }
}
