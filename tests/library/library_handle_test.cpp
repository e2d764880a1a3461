#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "library/library_handle.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

namespace fs = std::filesystem;

// The message of the MCPError that opening throws; empty when it opens.
std::string openError(LibraryHandle& handle) {
  try {
    handle.open();
  } catch (const MCPError& error) {
    return error.what();
  }
  return {};
}

}  // namespace

// SQLite would wait forever for a writer to a FIFO, and a device is no
// library; only a regular file (or a link to one) is opened.
TEST(LibraryHandle, OnlyARegularFileIsOpened) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Case> cases = {
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"directory", [](const std::string& path) { fs::create_directory(path); }},
      {"character device", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
      {"socket",
       [](const std::string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("library.sqlite");
    LibraryHandle handle(path);
    // First a library that was opened, then the odd file in its place.
    buildLibrary(dir.path());
    EXPECT_EQ(openError(handle), "");
    EXPECT_EQ(dictionaryOf(handle.open()).size(), 5u);
    fs::remove(path);
    c.make(path);
    EXPECT_EQ(openError(handle), "Could not open the Parlino library at " + path + ".");
    // A library at the path again is found.
    fs::remove(path);
    buildLibrary(dir.path());
    EXPECT_EQ(openError(handle), "");
  }
}

// What a handle keeps of a schema between its connections holds for one state
// of the file: a library replaced by one declared otherwise, or one whose
// schema the app has changed in its -wal alone (the file itself untouched), is
// read as it is now.
TEST(LibraryHandle, WhatItKnowsOfTheSchemaFollowsTheFile) {
  // A full-text table the search reads with its own tokenizer, then one with
  // a stemming tokenizer, which the search leaves to SQLite's plain statement.
  const std::string stemmed =
      "DROP TABLE dictations_fts; CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, "
      "raw_text, content='dictations', content_rowid='seq', tokenize='porter unicode61');";
  struct Writer {
    sqlite3* db = nullptr;
    ~Writer() { sqlite3_close(db); }
  };
  struct Case {
    std::string name;
    std::function<void(const TempDir& dir, Writer& writer)> change;
  };
  const std::vector<Case> cases = {
      {"replaced by another file",
       [&](const TempDir& dir, Writer&) {
         TempDir other;
         const std::string made = buildLibrary(other.path());
         runSql(made, stemmed);
         fs::rename(made, dir.file("library.sqlite"));
       }},
      {"changed in its -wal",
       [&](const TempDir& dir, Writer& writer) {
         const std::string path = dir.file("library.sqlite");
         const auto size = fs::file_size(path);
         const auto written = fs::last_write_time(path);
         // Held open with no checkpoint, the writer leaves the change in the log.
         ASSERT_EQ(sqlite3_open(path.c_str(), &writer.db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(writer.db, ("PRAGMA wal_autocheckpoint = 0; " + stemmed).c_str(),
                                nullptr, nullptr, nullptr),
                   SQLITE_OK)
             << sqlite3_errmsg(writer.db);
         ASSERT_EQ(fs::file_size(path), size);
         ASSERT_EQ(fs::last_write_time(path), written);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    LibraryHandle handle(buildLibrary(dir.path()));
    EXPECT_NE(handle.open().searcher().tokenizer(), nullptr);
    handle.close();
    // Unchanged, the file is read with what was learnt of it.
    EXPECT_NE(handle.open().searcher().tokenizer(), nullptr);
    handle.close();
    Writer writer;
    c.change(dir, writer);
    EXPECT_EQ(handle.open().searcher().tokenizer(), nullptr);
    EXPECT_EQ(handle.open().search("walrus", 10).size(), 0u);
  }
}
