// Every file SQLite opens for the library is checked on its descriptor: a
// FIFO where the library or one of its companion files should be gives a
// tool error naming it, never a call that waits for ever for a writer. Each
// server here runs under the hang guard, so a hang fails the test instead of
// stopping the suite.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

// The app's library in rollback-journal mode, where SQLite looks for a
// -journal beside it on every read.
std::string rollbackLibrary(const TempDir& dir) {
  const std::string path = buildLibrary(dir.path());
  runSql(path, "PRAGMA journal_mode = DELETE");
  return path;
}

ToolText recentThrough(LiveServer& server, int id) {
  const auto answer =
      server.ask(toolCallRequest(id, "recent_dictations", nlohmann::json::object()));
  if (!answer) {
    ADD_FAILURE() << "the server gave no answer within the hang guard";
    return {};
  }
  return toolText(*answer);
}

struct FifoCase {
  const char* name;
  bool rollback;       // the library's journal mode
  const char* suffix;  // where the FIFO is made: appended to the library's path
  bool namesTheFile;   // the error names the FIFO; otherwise it is the open error
};

class FifoBesideTheLibrary : public ::testing::TestWithParam<FifoCase> {};

TEST_P(FifoBesideTheLibrary, GivesAnErrorAndTheServerGoesOn) {
  const FifoCase& c = GetParam();
  TempDir dir;
  const std::string path = c.rollback ? rollbackLibrary(dir) : buildLibrary(dir.path());
  const std::string fifo = path + c.suffix;
  if (std::string(c.suffix).empty()) std::remove(path.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  LiveServer server(LiveServer::on(dir.path()));
  for (int id = 1; id <= 2; ++id) {
    const ToolText answer = recentThrough(server, id);
    EXPECT_TRUE(answer.isError) << answer.text;
    if (c.namesTheFile) {
      EXPECT_EQ(answer.text,
                "Could not read the Parlino library: " + fifo +
                    " is not a regular file. Remove it, or ask the app to restore it.");
    } else {
      EXPECT_EQ(answer.text, "Could not open the Parlino library at " + path + ".");
    }
  }
  // Once the FIFO is gone the same server reads the library.
  std::remove(fifo.c_str());
  if (std::string(c.suffix).empty()) {
    buildLibrary(dir.path());
  }
  const ToolText answer = recentThrough(server, 3);
  EXPECT_FALSE(answer.isError) << answer.text;
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FifoBesideTheLibrary,
                         ::testing::Values(FifoCase{"Library", true, "", false},
                                           FifoCase{"RollbackJournal", true, "-journal", true},
                                           FifoCase{"WriteAheadLog", false, "-wal", true},
                                           FifoCase{"SharedMemory", false, "-shm", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// The path changes between a FIFO and the library while calls go on, so some
// opens meet the FIFO after any check of the path has seen the library. Every
// answer is the library's or the open error, and the server ends when its
// input does.
TEST(FifoSwappedWithTheLibrary, EveryAnswerIsTheLibrarysOrTheOpenError) {
  TempDir dir;
  const std::string path = rollbackLibrary(dir);
  const std::string saved = dir.path() + "/saved.sqlite";
  ASSERT_EQ(link(path.c_str(), saved.c_str()), 0);
  LiveServer server(LiveServer::on(dir.path()));
  const std::string expected = recentThrough(server, 0).text;

  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::thread swapper([&] {
    const std::string fifo = dir.path() + "/fifo.tmp";
    const std::string copy = dir.path() + "/copy.tmp";
    while (!stop) {
      if (mkfifo(fifo.c_str(), 0600) != 0 || std::rename(fifo.c_str(), path.c_str()) != 0) break;
      if (link(saved.c_str(), copy.c_str()) != 0 || std::rename(copy.c_str(), path.c_str()) != 0) {
        break;
      }
      ++swaps;
    }
  });
  int library = 0;
  int refused = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int id = 1; std::chrono::steady_clock::now() < end && !HasFailure(); ++id) {
    const ToolText answer = recentThrough(server, id);
    if (!answer.isError) {
      EXPECT_EQ(answer.text, expected);
      ++library;
    } else {
      EXPECT_EQ(answer.text, "Could not open the Parlino library at " + path + ".");
      ++refused;
    }
  }
  stop = true;
  swapper.join();
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0) << server.errorOutput();
  EXPECT_GT(swaps, 10);
  // Both kinds, or the race proved nothing.
  EXPECT_GT(library, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
