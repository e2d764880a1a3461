// parlino-mcp --check: what a person sees about the library the server would
// read, and the exit status a script can test.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// A server would answer this; the check must leave standard input unread.
const std::string kPing = request(1, "ping");

// Runs the program with --check ahead of the given arguments, so {"--data-dir", d} becomes --check
// --data-dir d. The variable's entry is written on every call, with nullopt when the test gives no
// folder.
ServerRun check(std::vector<std::string> arguments,
                const std::optional<std::string>& dataDirVariable = std::nullopt) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.arguments.insert(options.arguments.begin(), "--check");
  options.environment["PARLINO_DATA_DIR"] = dataDirVariable;
  // Points the XDG data folder at a place that should not exist, so that a library in the
  // developer's own data folder cannot stand in for the test's.
  options.environment["XDG_DATA_HOME"] = "/nonexistent-xdg";
  return runServer(kPing, options);
}

// The report's line that starts with `label` and a colon, without the label
// and the blanks after it; empty when there is none.
std::string field(const std::string& report, const std::string& label) {
  // The first matching line wins, so a report joined from two runs would give the older value.
  for (const auto& line : outputLines(report)) {
    if (line.starts_with(label + ":")) {
      // The search starts just past the colon. For "Verdict:         OK: all five" that is
      // position 8, and the result is "OK: all five": later colons stay in the value.
      const auto value = line.find_first_not_of(' ', label.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  // A missing line and a line with no value both give an empty string, so a test that expects ""
  // cannot tell them apart.
  return "";
}

TEST(Check, GoodLibraryReportsWhatIsInItAndExitsZero) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  // Taken before either run and compared after both, so a write to the library file by either one
  // fails the test.
  const std::string before = fileBytes(path);
  // The same library is found once by option and once by variable; only the "Found by" line may
  // differ.
  for (const bool byVariable : {false, true}) {
    SCOPED_TRACE(byVariable ? "PARLINO_DATA_DIR" : "--data-dir");
    const ServerRun run = byVariable ? check({}, dir.path()) : check({"--data-dir", dir.path()});
    EXPECT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_EQ(run.err, "");
    // The version is part of the expected text, so this line changes with each new version.
    EXPECT_TRUE(run.out.starts_with("parlino-mcp 0.1.0: checking the library it would read\n"));
    EXPECT_EQ(field(run.out, "Library"), path);
    EXPECT_EQ(field(run.out, "Found by"), byVariable ? "PARLINO_DATA_DIR in the environment"
                                                     : "--data-dir on the command line");
    // Only the start is compared, because the size that follows depends on the library the fixture
    // builds.
    EXPECT_TRUE(field(run.out, "File").starts_with("there and readable (")) << run.out;
    EXPECT_FALSE(field(run.out, "SQLite").empty());
    EXPECT_EQ(field(run.out, "Journal mode"), "wal");
    // These figures mirror the fixture's rows: six dictations, of which one is not finished. A row
    // added to the fixture changes them.
    EXPECT_EQ(field(run.out, "Dictations"),
              "5 finished / 6 in all; the newest finished from 2025-02-01T14:26:40Z");
    EXPECT_EQ(field(run.out, "Full-text index"), "present, answers a search");
    EXPECT_EQ(field(run.out, "Dictionary"), "5 entries");
    // Compared as a whole line, not through field(), so the blanks after the label and the place
    // at the end of the report are checked too.
    EXPECT_EQ(outputLines(run.out).back(),
              "Verdict:         OK: all five tools can read this library.");
  }
  EXPECT_EQ(fileBytes(path), before);
}

// Prepares one folder for each way a library can be unusable, then runs the check on each and
// compares the exit status, the File line and the start of the verdict.
TEST(Check, LibrariesTheToolsCannotReadExitOneWithTheReasonAndTheFix) {
  TempDir dir;
  fs::create_directories(dir.file("notdb"));
  runSql(dir.file("notdb/other.sqlite"), "SELECT 1");  // the folder exists
  {
    std::FILE* file = std::fopen(dir.file("notdb/library.sqlite").c_str(), "w");
    ASSERT_NE(file, nullptr);
    // These are 32 bytes with the line break, the size the File line is expected to show; a change
    // to the text changes that number.
    std::fputs("these are notes, not a database\n", file);
    std::fclose(file);
  }
  fs::create_directories(dir.file("nofts"));
  // Both ordinary tables are there and only dictations_fts is lacking, so the verdict must name
  // search_dictations alone.
  runSql(dir.file("nofts/library.sqlite"),
         "CREATE TABLE dictations (seq INTEGER PRIMARY KEY, id TEXT, created_at REAL, "
         "final_text TEXT, raw_text TEXT, app_name TEXT, duration REAL, status TEXT);"
         "CREATE TABLE dictionary_terms (term TEXT, replacement TEXT);");
  // The case that gives the file instead of its folder needs a real file here. A path that goes on
  // through a regular file fails with "Not a directory", where a missing folder gives "No such
  // file or directory".
  fs::create_directories(dir.file("good"));
  buildLibrary(dir.file("good"));
  fs::create_directories(dir.file("empty"));
  // Opening for writing and closing at once leaves a file of zero bytes. SQLite takes such a file
  // for an empty database, so the expected verdict speaks of the size and not of an SQLite error.
  std::fclose(std::fopen(dir.file("empty/library.sqlite").c_str(), "w"));
  fs::create_directories(dir.file("fifo"));
  ASSERT_EQ(mkfifo(dir.file("fifo/library.sqlite").c_str(), 0600), 0);

  const struct {
    const char* what;
    std::vector<std::string> arguments;
    // Compared whole; an empty string leaves the line unchecked, as for the library without an
    // index, whose size is SQLite's affair.
    std::string file;     // the File line
    std::string verdict;  // the start of the verdict line
  } cases[] = {
      {"missing",
       {"--data-dir", dir.file("missing")},
       "not there (No such file or directory)",
       "NOT USABLE: there is no library at " + dir.file("missing/library.sqlite") +
           ". Fix: give --data-dir the folder that holds the Parlino app's library.sqlite (it "
           "looked in " +
           dir.file("missing") + ")."},
      {"given the file rather than its folder",
       {"--data-dir", dir.file("good/library.sqlite")},
       "not there (Not a directory)",
       "NOT USABLE: there is no library at " + dir.file("good/library.sqlite/library.sqlite") +
           ". Fix: --data-dir and PARLINO_DATA_DIR name the folder, not the file: give the "
           "folder"},
      {"not a database",
       {"--data-dir", dir.file("notdb")},
       "there and readable (32 bytes)",
       "NOT USABLE: search_dictations, recent_dictations, get_dictation, list_dictionary, "
       "dictation_overview would fail with \"file is not a database\". Fix: " +
           dir.file("notdb/library.sqlite") + " is not an SQLite database, or is damaged;"},
      {"without the full-text index",
       {"--data-dir", dir.file("nofts")},
       "",
       "NOT USABLE: search_dictations would fail with \"no such table: dictations_fts\". Fix: "
       "the library has no full-text index (dictations_fts), which the Parlino app keeps in its "
       "own library; give --data-dir"},
      {"empty",
       {"--data-dir", dir.file("empty")},
       "there and readable (0 bytes)",
       "NOT USABLE: " + dir.file("empty/library.sqlite") +
           " is empty (0 bytes), so none of the five tools can read it"},
      // A FIFO would block an open; the check must not open it at all.
      {"a FIFO",
       {"--data-dir", dir.file("fifo")},
       "not a regular file (a FIFO, socket or device)",
       "NOT USABLE: " + dir.file("fifo/library.sqlite") + " is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ServerRun run = check(c.arguments);
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    // The report goes to standard output even when the verdict is bad; standard error stays empty.
    EXPECT_EQ(run.err, "");
    if (!c.file.empty()) {
      EXPECT_EQ(field(run.out, "File"), c.file) << run.out;
    }
    EXPECT_TRUE(field(run.out, "Verdict").starts_with(c.verdict)) << run.out;
    // field() finds the verdict wherever it stands, so its place as the last line is checked
    // apart.
    EXPECT_TRUE(outputLines(run.out).back().starts_with("Verdict:"));
  }
  // The database that is none is reported line by line too.
  const ServerRun notDatabase = check({"--data-dir", dir.file("notdb")});
  EXPECT_EQ(field(notDatabase.out, "Journal mode"), "not read (file is not a database)");
  const ServerRun noIndex = check({"--data-dir", dir.file("nofts")});
  EXPECT_EQ(field(noIndex.out, "Full-text index"), "missing");
  // The missing index does not keep the other lines from being read: the table is there without
  // rows, hence zero of zero.
  EXPECT_EQ(field(noIndex.out, "Dictations"), "0 finished / 0 in all");
}

TEST(Check, UnreadableLibraryExitsOne) {
  // Root reads any file, so the check runs as nobody when the test is root.
  const bool asNobody = geteuid() == 0;
  // Only root needs setpriv to become another user; anyone else runs the check as themselves.
  if (asNobody && std::system("command -v setpriv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setpriv is missing";
  }
  TempDir dir;
  // The user nobody must be able to pass through this folder and the library's folder. Otherwise
  // the first run would stop at a folder and not at the file's own permissions.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  fs::create_directories(dir.file("library"));
  const std::string path = buildLibrary(dir.file("library"));
  ASSERT_EQ(chmod(dir.file("library").c_str(), 0755), 0);
  // With no permission bits set, even the owner cannot read the file, which covers the run that is
  // not made as root.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const std::string binary = dir.file("parlino-mcp");
  // The program is copied next to the library because nobody may have no access to the build
  // folder.
  fs::copy_file(serverBinary(), binary);
  ASSERT_EQ(chmod(binary.c_str(), 0755), 0);

  LiveServer::Options options;
  if (asNobody)
    options.wrapper = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  options.binary = binary;
  options.arguments = {"--check", "--data-dir", dir.file("library")};
  // Standard input stays open: the check must end without reading it.
  LiveServer server(options);
  std::string report;
  while (const auto line = server.readLine()) report += *line + "\n";
  // The status is asked for only after the output has been read to its end, so the program cannot
  // be stuck on a full pipe while the test waits for it.
  EXPECT_EQ(server.wait().status, 1);
  EXPECT_EQ(field(report, "File"), "there, but this user cannot read it (Permission denied)");
  EXPECT_EQ(field(report, "Verdict"),
            "NOT USABLE: this user cannot read " + path +
                ". Fix: run the server as the user who owns the library, or let this user read "
                "the file and its folder.");

  // A folder that may not be entered hides a file that is there.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // The file itself is readable again, so the folder is the only obstacle. Without the right to
  // enter it even the file's existence cannot be seen, hence "cannot be looked at" and not "there,
  // but".
  ASSERT_EQ(chmod(dir.file("library").c_str(), 0), 0);
  LiveServer closed(options);
  // The string still holds the first run's report, and field() would return that run's lines if it
  // were not emptied.
  report.clear();
  while (const auto line = closed.readLine()) report += *line + "\n";
  EXPECT_EQ(closed.wait().status, 1);
  // Opens the folder again, since a user other than root could not enter it to remove what is
  // inside.
  ASSERT_EQ(chmod(dir.file("library").c_str(), 0755), 0);
  EXPECT_EQ(field(report, "File"), "cannot be looked at (Permission denied)");
  EXPECT_EQ(field(report, "Verdict"),
            "NOT USABLE: this user may not enter " + dir.file("library") +
                " (or a folder above it), so the library in it cannot be read. Fix: run the "
                "server as the user who owns the library, or let this user read and enter that "
                "folder.");
}

}  // namespace
