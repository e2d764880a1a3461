#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library/sqlite/uri.h"
#include "library/statements.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

// Every file under `root` with its bytes, to show that nothing was created,
// removed or changed.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = std::filesystem::relative(entry.path(), root).string();
    files[relative] = entry.is_regular_file() ? fileBytes(entry.path().string()) : "<directory>";
  }
  return files;
}

// The message of the MCPError that `operation` throws; fails the test when it
// throws none or one of another kind.
std::string libraryError(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const MCPError& error) {
    EXPECT_EQ(error.kind(), MCPError::Kind::library);
    return error.what();
  }
  ADD_FAILURE() << "no MCPError thrown";
  return {};
}

// A small library holding one dictation with the given id, in rollback-journal
// mode so that reading it leaves no -wal or -shm file beside it.
void buildMarkedLibrary(const std::string& path, const std::string& id) {
  runSql(path, fixtureText("schema.sql"));
  runSql(path,
         "PRAGMA journal_mode = DELETE;"
         "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('" +
             id + "', 1.0, 'marked', 'done');");
}

}  // namespace

TEST(LibraryOpen, MissingFileIsNamedAndNeverCreated) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("odd?dir#with%41"));
  const auto before = snapshot(dir.path());
  for (const std::string& path :
       {dir.file("library.sqlite"), dir.file("odd?dir#with%41/library.sqlite"),
        dir.file("no-such-dir/library.sqlite")}) {
    EXPECT_EQ(libraryError([&] { Library library(path); }),
              "Could not open the Parlino library at " + path + ".");
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(LibraryOpen, NotADatabaseFailsEachQueryWithSqlitesMessage) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "This is a plain text file, not a database.\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  Library library(path);
  EXPECT_EQ(libraryError([&] { library.recent(10, std::nullopt); }), "file is not a database");
  EXPECT_EQ(libraryError([&] { library.recent(10, 0.0); }), "file is not a database");
  EXPECT_EQ(libraryError([&] { library.search("deploy", 10); }), "file is not a database");
  EXPECT_EQ(libraryError([&] { library.dictation("8C1F"); }), "file is not a database");
  EXPECT_EQ(libraryError([&] { dictionaryOf(library); }), "file is not a database");
  // A search without a word never reaches the file.
  EXPECT_TRUE(library.search("?!   ...", 10).empty());
  EXPECT_TRUE(library.search("\"-:()*^", 10).empty());
}

TEST(LibraryOpen, WithoutFullTextTableOnlySearchFails) {
  TempDir dir;
  Library library(buildLibrary(dir.path(), {"schema.sql", "dictations.sql", "without_fts.sql"}));
  EXPECT_EQ(libraryError([&] { library.search("deploy", 10); }), "no such table: dictations_fts");
  // The connection stays usable after the failed statement.
  EXPECT_EQ(library.recent(50, std::nullopt).size(), 5u);
  EXPECT_TRUE(library.dictation("8c1f"));
  EXPECT_EQ(dictionaryOf(library).size(), 5u);
  EXPECT_TRUE(library.search("...", 10).empty());
}

TEST(LibraryOpen, UriForEscapesWhatUrisWouldReadAsSyntax) {
  struct Case {
    const char* path;
    const char* parameters;
    const char* uri;
  };
  const std::vector<Case> cases = {
      {"/home/a/library.sqlite", "mode=ro", "file:/home/a/library.sqlite?mode=ro"},
      {"/d?x=1/library.sqlite", "mode=ro", "file:/d%3Fx=1/library.sqlite?mode=ro"},
      {"/d#frag/library.sqlite", "immutable=1", "file:/d%23frag/library.sqlite?immutable=1"},
      {"/100%/%41/library.sqlite", "mode=ro", "file:/100%25/%2541/library.sqlite?mode=ro"},
      {"//server/library.sqlite", "mode=ro", "file:////server/library.sqlite?mode=ro"},
      {"/a&b=c/library.sqlite", "mode=ro", "file:/a&b=c/library.sqlite?mode=ro"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uriFor(c.path, c.parameters), c.uri) << c.path;
  }
}

// A data directory whose name holds URI syntax opens exactly its own file: a
// decoy stands where an unescaped URI would lead.
TEST(LibraryOpen, DataDirectoryWithUriCharactersOpensExactlyItsFile) {
  struct Case {
    std::string directory;  // the data directory, under the temporary one
    std::string decoy;      // where an unescaped URI would read ("" for nowhere)
  };
  const std::vector<Case> cases = {
      {"a?b", "a"},                     // the rest would become the query
      {"c#d", "c"},                     // the rest would become a fragment
      {"e%41f", "eAf/library.sqlite"},  // %41 would be decoded
      {"g%3Fh", "g?h/library.sqlite"},
      {"i%", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.file(c.directory));
    const std::string path = dir.file(c.directory) + "/library.sqlite";
    buildMarkedLibrary(path, "INTENDED");
    if (!c.decoy.empty()) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(c.decoy)).parent_path());
      buildMarkedLibrary(dir.file(c.decoy), "DECOY");
    }
    const auto before = snapshot(dir.path());
    {
      Library library(path);
      const auto rows = library.recent(10, std::nullopt);
      ASSERT_EQ(rows.size(), 1u) << c.directory;
      EXPECT_EQ(rows[0].id, "INTENDED") << c.directory;
    }
    EXPECT_EQ(snapshot(dir.path()), before) << c.directory;
  }
}

TEST(LibraryOpen, PathStartingWithTwoSlashesIsNotAnAuthority) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  buildMarkedLibrary(path, "INTENDED");
  const auto before = snapshot(dir.path());
  {
    // "//tmp/..." names the same file as "/tmp/..."; unescaped, "tmp" would be
    // taken for a host and the open would fail.
    Library library("/" + path);
    const auto rows = library.recent(10, std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "INTENDED");
  }
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(LibraryOpen, ReadingChangesNoByteOfTheLibrary) {
  for (const bool wal : {true, false}) {
    TempDir dir;
    const std::string path = buildLibrary(dir.path());
    if (!wal) runSql(path, "PRAGMA journal_mode = DELETE;");
    const std::string bytes = fileBytes(path);
    const auto before = snapshot(dir.path());
    {
      Library library(path);
      EXPECT_EQ(library.recent(50, std::nullopt).size(), 5u);
      EXPECT_EQ(library.recent(50, 1738224000.0).size(), 4u);
      EXPECT_EQ(library.search("deploy", 10).size(), 2u);
      EXPECT_TRUE(library.search("!!", 10).empty());
      EXPECT_TRUE(library.dictation("8c1f"));   // the first statement
      EXPECT_FALSE(library.dictation("nope"));  // and the fallback
      EXPECT_EQ(dictionaryOf(library).size(), 5u);
    }
    EXPECT_EQ(fileBytes(path), bytes) << (wal ? "WAL" : "rollback journal");
    // A reader of a WAL library keeps SQLite's -wal and -shm files beside it,
    // as the desktop app itself does; in rollback-journal mode nothing appears.
    if (!wal) {
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

namespace {

// Another connection holding an exclusive lock with a write pending, as a
// desktop app in rollback-journal mode does while it commits. It lets go when
// released, or after a generous bound so that a reader that waits forever
// still ends.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) : thread_([this, path] { hold(path); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return locked_; });
  }
  ~LockHolder() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  bool succeeded() const { return succeeded_; }

 private:
  void hold(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    succeeded_ = sqlite3_exec(db,
                              "BEGIN EXCLUSIVE;"
                              "INSERT INTO dictionary_terms (term) VALUES ('held');",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
    {
      std::unique_lock lock(mutex_);
      locked_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool locked_ = false;
  bool released_ = false;
  bool succeeded_ = false;
  std::thread thread_;
};

}  // namespace

TEST(LibraryLock, LockOutlastingTheBusyTimeoutIsAnErrorNotAnEmptyList) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  // Under WAL a writer never blocks readers; the lock shows in rollback mode.
  runSql(path, "PRAGMA journal_mode = DELETE;");
  const std::string bytes = fileBytes(path);

  Library library(path);
  // Reading once loads the schema, so the wait below falls on stepping.
  ASSERT_EQ(library.recent(50, std::nullopt).size(), 5u);
  ASSERT_EQ(dictionaryOf(library).size(), 5u);
  {
    LockHolder holder(path);
    ASSERT_TRUE(holder.succeeded());
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"recent", [&] { library.recent(50, std::nullopt); }},
        {"dictionary", [&] { dictionaryOf(library); }},
    };
    for (const auto& [name, operation] : operations) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(libraryError(operation), "database is locked") << name;
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      std::cout << name << " gave up on the lock after " << waited.count() << " ms\n";
    }
  }
  // Once the writer has gone, the same connection reads again.
  EXPECT_EQ(library.recent(50, std::nullopt).size(), 5u);
  EXPECT_EQ(fileBytes(path), bytes);
}

namespace {

// The text of every statement that connections opened in this process start,
// while a TracedConnections lives: what the test sees of which statement the
// library chose.
class TracedConnections {
 public:
  TracedConnections() {
    traced_ = &statements_;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TracedConnections::install));
  }
  ~TracedConnections() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&TracedConnections::install));
    traced_ = nullptr;
  }
  const std::vector<std::string>& statements() const { return statements_; }

 private:
  static int install(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &TracedConnections::record, nullptr);
    return SQLITE_OK;
  }
  static int record(unsigned, void*, void*, void* text) {
    if (traced_ != nullptr) traced_->push_back(static_cast<const char*>(text));
    return 0;
  }

  static inline std::vector<std::string>* traced_ = nullptr;
  std::vector<std::string> statements_;
};

}  // namespace

// The schema lookup that picks the faster statements is the first statement
// of a connection; a lock then must not leave the plain ones in use for good.
TEST(LibraryLock, LockAtTheFirstStatementDoesNotKeepTheSlowStatements) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  runSql(path, "PRAGMA journal_mode = DELETE;");
  const double since = 1738224000.0;
  std::optional<LockHolder> holder;
  holder.emplace(path);
  ASSERT_TRUE(holder->succeeded());

  // Only connections opened from here on are traced: not the lock holder's.
  TracedConnections traced;
  Library library(path);
  EXPECT_EQ(libraryError([&] { library.recent(50, since); }), "database is locked");
  holder.reset();

  // The window's bounds are looked up in the created_at index, which the
  // lookup of the schema, tried again, now knows of.
  const size_t before = traced.statements().size();
  EXPECT_EQ(library.recent(50, since).size(), 4u);
  EXPECT_EQ(std::count(traced.statements().begin() + static_cast<std::ptrdiff_t>(before),
                       traced.statements().end(), statements::windowFrom),
            1);
}

namespace {

// The rows a search shows are read cut to the bytes asked for, raw texts
// too, on both ways of finding them; the whole texts otherwise.
TEST(LibrarySearch, FoundTextsAreReadCutToTheBytesAskedFor) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql"});
  runSql(path,
         "INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES "
         "('A', 1000, 'budget review notes for the quarter', 'budget review raw words', 'done');");
  Library library(path);
  struct Case {
    const char* question;  // the first finds A, the second only its closest match
    int64_t bytes;
    std::string text;
    std::string raw;
  };
  const Case cases[] = {
      {"budget review", 6, "budget", "budget"},
      {"budget zzyzx", 13, "budget review", "budget review"},
      {"budget review", Library::kWholeText, "budget review notes for the quarter",
       "budget review raw words"},
  };
  for (const Case& c : cases) {
    const SearchResult result = library.searchOrClosest(c.question, 10, {}, c.bytes);
    ASSERT_EQ(result.dictations.size(), 1U) << c.question;
    EXPECT_EQ(result.dictations[0].text, c.text) << c.question;
    EXPECT_EQ(result.dictations[0].rawText.value_or(""), c.raw) << c.question;
  }
}

}  // namespace
