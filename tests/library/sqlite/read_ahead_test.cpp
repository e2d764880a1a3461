#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "library/library.h"
#include "support/fixture.h"

using namespace parlino;

namespace {

// The texts of a dictation as SQLite's own VFS reads them, without any read
// ahead.
std::pair<std::string, std::string> storedTexts(const std::string& path, const std::string& id) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT final_text, raw_text FROM dictations WHERE id = ?", -1,
                               &statement, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  std::pair<std::string, std::string> texts;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto column = [&](int i) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                         static_cast<size_t>(sqlite3_column_bytes(statement, i)));
    };
    texts = {column(0), column(1)};
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return texts;
}

// A text of `bytes` letters in which no page repeats another, the same for
// the same seed.
std::string lettersFrom(uint32_t seed, size_t bytes) {
  std::string text(bytes, 'a');
  for (char& c : text) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (seed >> 24) % 26);
  }
  return text;
}

// Inserts one finished dictation with `text` as both its texts.
void insert(const std::string& path, const std::string& id, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO dictations (id, created_at, final_text, raw_text, "
                               "status) VALUES (?1, 1700000000, ?2, ?2, 'done')",
                               -1, &statement, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

}  // namespace

// A read ahead reaches past the chain it follows into the pages after it.
// Those bytes belong to the transaction they were read in: when the file has
// changed by the next one (here another copy of it written over it in place,
// the same pages holding other words), the next row is read as it is now.
TEST(ReadAhead, WhatWasReadAheadIsNotServedToTheNextTransaction) {
  TempDir dir;
  TempDir other;
  const auto make = [](const TempDir& in, uint32_t secondSeed, int writes) {
    const std::string path = buildLibrary(in.path(), {"schema.sql"});
    runSql(path, "PRAGMA journal_mode = DELETE;");
    insert(path, "FIRST", lettersFrom(1, 60000));
    insert(path, "SECOND", lettersFrom(secondSeed, 60000));
    // Another commit moves the change counter, so that SQLite itself drops
    // the pages it holds.
    for (int i = 0; i < writes; ++i)
      runSql(path, "INSERT INTO dictionary_terms VALUES ('t', NULL);");
    return path;
  };
  const std::string path = make(dir, 2, 1);
  const std::string replacement = make(other, 3, 2);
  Library library(path);
  ASSERT_TRUE(library.dictation("FIRST").has_value());
  {
    std::ifstream in(replacement, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto second = library.dictation("SECOND");
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->text == lettersFrom(3, 60000));
}

// Texts of megabytes lie on chains of overflow pages, which are read ahead
// many pages at a time. What a read hands over must be the file's bytes as
// they are now: also after the app rewrote the dictation in place while the
// library stayed open, straight into the file (rollback journal) or through
// its -wal and a checkpoint.
TEST(ReadAhead, LongTextsReadAsStoredAndAsRewrittenWhileOpen) {
  // Random bytes as hex: no page repeats another, so a page out of place shows.
  const std::string write =
      "INSERT OR REPLACE INTO dictations (seq, id, created_at, final_text, raw_text, app_name, "
      "status) VALUES (7, 'LONG', 1700000000, hex(randomblob(1500000)), "
      "hex(randomblob(1200000)), 'Notes', 'done');";
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = buildLibrary(dir.path(), {"schema.sql", "dictations.sql"});
    runSql(path, std::string("PRAGMA journal_mode = ") + mode + ";" + write);
    Library library(path);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const auto [text, raw] = storedTexts(path, "LONG");
      ASSERT_EQ(text.size(), 3'000'000u);
      const auto read = library.dictation("LONG");
      ASSERT_TRUE(read.has_value());
      EXPECT_TRUE(read->text == text);
      EXPECT_TRUE(read->rawText == raw);
      EXPECT_EQ(read->appName, "Notes");
      // The newest rows, each text cut after its first 40,001 bytes.
      const auto listed = library.recent(1, std::nullopt, 40001);
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_TRUE(listed.front().text == text.substr(0, 40001));
      EXPECT_TRUE(listed.front().rawText == raw.substr(0, 40001));
      // Rewritten by the app: new pages, some of them where the old ones lay.
      runSql(path, write + (round == 1 ? "PRAGMA wal_checkpoint(TRUNCATE);" : ""));
    }
  }
}

// Pages freed by a delete are taken again from the end of the free list, so
// a text written after one lies on a chain that runs down the file, and
// is read ahead downwards.
TEST(ReadAhead, TextsOnPagesTakenFromTheFreeListReadAsStored) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path(), {"schema.sql", "dictations.sql"});
  runSql(path,
         "INSERT INTO dictations (id, created_at, final_text, raw_text, status) VALUES ('OLD', "
         "1700000000, hex(randomblob(1500000)), NULL, 'done');"
         "DELETE FROM dictations WHERE id = 'OLD';"
         "INSERT INTO dictations (id, created_at, final_text, raw_text, app_name, status) VALUES "
         "('LONG', 1700000001, hex(randomblob(700000)), hex(randomblob(600000)), 'Notes', "
         "'done');");
  const auto [text, raw] = storedTexts(path, "LONG");
  ASSERT_EQ(text.size(), 1'400'000u);
  Library library(path);
  const auto read = library.dictation("LONG");
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->text == text);
  EXPECT_TRUE(read->rawText == raw);
  EXPECT_EQ(read->appName, "Notes");
}
