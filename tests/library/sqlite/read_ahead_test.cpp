#include <sqlite3.h>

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

}  // namespace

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
