// Nothing a library or a client sends can stop the server from answering: a
// path that is no file, a statement that never ends and a line that never
// ends each get an answer, and the next request is answered as usual.

#include <sys/stat.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using nlohmann::json;

const std::string kPingAnswer = R"({"id":"p","jsonrpc":"2.0","result":{}})";

}  // namespace

TEST(BoundedCalls, FifoAtTheLibraryPathIsRefusedAndPingStillAnswered) {
  TempDir dir;
  const std::string path = dir.file("library.sqlite");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  LiveServer server(LiveServer::on(dir.path()));
  const auto answer = server.ask(toolCallRequest(1, "recent_dictations"));
  ASSERT_TRUE(answer) << "the open blocked on the FIFO";
  const ToolText result = toolText(*answer);
  EXPECT_TRUE(result.isError);
  EXPECT_EQ(result.text, "Could not open the Parlino library at " + path + ".");
  EXPECT_EQ(server.ask(request("p", "ping")), json::parse(kPingAnswer));
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
}

TEST(BoundedCalls, StatementThatNeverEndsIsStoppedAndTheNextCallWorks) {
  TempDir dir;
  // The dictations are a view over a count that never ends and never
  // yields a row, so sorting it for the newest never finishes.
  runSql(dir.file("library.sqlite"),
         "CREATE TABLE dictionary_terms (term TEXT, replacement TEXT);"
         "INSERT INTO dictionary_terms VALUES ('still here', NULL);"
         "CREATE VIEW dictations AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
         "n) SELECT i AS seq, 'x' AS id, 0.0 AS created_at, 'x' AS final_text, 'x' AS raw_text, "
         "NULL AS app_name, 0.0 AS duration, 'done' AS status FROM n WHERE i < 0;");
  LiveServer server(LiveServer::on(dir.path()));
  const auto started = std::chrono::steady_clock::now();
  const auto answer = server.ask(toolCallRequest(1, "recent_dictations"));
  const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(answer) << "the statement was never stopped";
  const ToolText result = toolText(*answer);
  EXPECT_TRUE(result.isError);
  EXPECT_EQ(result.text, "The library took too long to answer; try again.");
  std::printf("[ deadline ] the endless statement was answered after %.1f s\n", waited.count());

  const auto next = server.ask(toolCallRequest(2, "list_dictionary"));
  ASSERT_TRUE(next);
  EXPECT_EQ(toolText(*next).text, "still here");
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
}

TEST(BoundedCalls, CompletionThatNeverEndsIsStoppedAndTheNextRequestWorks) {
  TempDir dir;
  // As above: reading the dictations newest first for an id never ends.
  runSql(dir.file("library.sqlite"),
         "CREATE TABLE dictionary_terms (term TEXT, replacement TEXT);"
         "CREATE VIEW dictations AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
         "n) SELECT i AS seq, 'x' AS id, 0.0 AS created_at, 'x' AS final_text, 'x' AS raw_text, "
         "NULL AS app_name, 0.0 AS duration, 'done' AS status FROM n WHERE i < 0;");
  LiveServer server(LiveServer::on(dir.path()));
  const auto answer =
      server.ask(request(1, "completion/complete",
                         {{"ref", {{"type", "ref/resource"}, {"uri", "parlino://dictation/{id}"}}},
                          {"argument", {{"name", "id"}, {"value", "x"}}}}));
  ASSERT_TRUE(answer) << "the statement was never stopped";
  EXPECT_EQ(
      (*answer)["error"],
      json({{"code", -32603}, {"message", "The library took too long to answer; try again."}}));
  const auto next = server.ask(request(2, "resources/templates/list"));
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->contains("result"));
  server.closeInput();
  EXPECT_EQ(server.wait().status, 0);
}

TEST(BoundedCalls, OverlongLineGetsTheParseErrorAndTheNextLineIsRead) {
  const std::string parseError =
      R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
  // Well-formed JSON, only past the 1 MiB cap; and a last line that never ends.
  const std::string overlong = R"({"jsonrpc":"2.0","id":"x","method":"ping","params":{"pad":")" +
                               std::string((1 << 20) + 1, 'a') + "\"}}\n";
  const std::string ping = request("p", "ping");
  const ServerRun run = runServer(ping + overlong + ping + std::string(65 << 20, '['));
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(outputLines(run.out),
            (std::vector<std::string>{kPingAnswer, parseError, kPingAnswer, parseError}));
}
