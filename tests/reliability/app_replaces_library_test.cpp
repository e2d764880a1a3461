// The app as it is used beside the server: it commits dictations in
// write-ahead-log mode and, at some moment, closes its library (the close
// checkpoints and removes the -wal), renames a new file with the same
// contents over it, opens that and goes on committing. Meanwhile a client
// calls one request at a time with pauses between. A server that held the
// library across the app's close kept the old -wal alive, and the app's next
// open met it on the new file: a malformed library and lost dictations.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

sqlite3* openAsApp(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// SQLite's result code; the test counts failures rather than stopping.
int exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string singleText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  std::string text = "error";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    if (const auto* bytes = sqlite3_column_text(statement, 0)) {
      text = reinterpret_cast<const char*>(bytes);
    }
  }
  sqlite3_finalize(statement);
  return text;
}

constexpr int kRuns = 20;

TEST(AppReplacesItsLibrary, WhileAClientCallsNothingIsDamagedOrLost) {
  std::mt19937 random(23);
  for (int run = 0; run < kRuns && !HasFailure(); ++run) {
    TempDir dir;
    const std::string path = buildLibrary(dir.path());
    sqlite3* app = openAsApp(path);
    ASSERT_EQ(exec(app, "DELETE FROM dictations"), SQLITE_OK);

    LiveServer server(LiveServer::on(dir.path()));
    std::atomic<bool> stop = false;
    std::thread client([&, seed = random()] {
      std::mt19937 pauses(seed);
      const char* tools[] = {"recent_dictations", "search_dictations", "list_dictionary"};
      for (int id = 1; !stop; ++id) {
        const auto answer =
            server.ask(toolCallRequest(id, tools[id % 3], {{"query", "note"}, {"limit", 5}}));
        if (!answer) {
          ADD_FAILURE() << "no answer from the server";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + pauses() % 900));
      }
    });

    int commits = 0;
    const auto commit = [&] {
      if (exec(app, "INSERT INTO dictations (id, created_at, final_text, status) VALUES ('N" +
                        std::to_string(commits) + "', 1.0, 'note', 'done')") == SQLITE_OK) {
        ++commits;
      }
    };
    const auto closeAt = std::chrono::steady_clock::now() + 200ms + (random() % 1000) * 1ms;
    while (std::chrono::steady_clock::now() < closeAt) {
      commit();
      std::this_thread::sleep_for(5ms);
    }
    // The replacement holds every commit so far.
    const std::string next = dir.file("next.sqlite");
    ASSERT_EQ(exec(app, "VACUUM INTO '" + next + "'"), SQLITE_OK);
    sqlite3_close(app);
    std::filesystem::rename(next, path);
    app = openAsApp(path);
    exec(app, "PRAGMA journal_mode = WAL");
    const int attempted = commits + 40;
    for (int i = commits; i < attempted; ++i) {
      commit();
      std::this_thread::sleep_for(5ms);
    }
    stop = true;
    client.join();
    server.closeInput();
    EXPECT_EQ(server.wait().status, 0);
    sqlite3_close(app);

    app = openAsApp(path);
    EXPECT_EQ(singleText(app, "PRAGMA integrity_check"), "ok") << "run " << run;
    EXPECT_EQ(commits, attempted) << "run " << run;
    EXPECT_EQ(singleText(app, "SELECT count(*) FROM dictations"), std::to_string(attempted))
        << "run " << run;
    sqlite3_close(app);
  }
}

}  // namespace
