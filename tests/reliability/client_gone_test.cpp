// The client going away: the server finishes what it was given and ends, and
// never lingers or spins. Times are printed, not asserted; the only bound is
// the hang guard.

#include <signal.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

namespace {

using nlohmann::json;

void printEnding(const char* what, const LiveServer::Ending& ending) {
  std::printf("[ gone ] %s: status %d after %.3f s waiting, %.3f s of CPU\n", what, ending.status,
              ending.waited.count(), ending.cpuSeconds);
}

}  // namespace

TEST(ClientGone, InputClosedMidLineAnswersThePartialLineAndExitsZero) {
  TempDir dir;
  buildLibrary(dir.path());
  struct Partial {
    std::string bytes;
    json expectedId;
    std::string expectedText;  // for a tool call; empty otherwise
  };
  const std::vector<Partial> partials = {
      {R"({"jsonrpc":"2.0","id":2,"method":"ping"})", 2, ""},
      {R"({"jsonrpc":"2.0","id":"last","method":"tools/call","params":{"name":"get_dictation","arguments":{"id":"nope"}}})",
       "last", "No dictation with id nope."},
      // Cut off inside the object: what arrived is answered as a parse error.
      {R"({"jsonrpc":"2.0","id":3,"meth)", nullptr, ""},
  };
  for (const auto& partial : partials) {
    SCOPED_TRACE(partial.bytes);
    LiveServer server(LiveServer::on(dir.path()));
    const auto first = server.ask(toolCallRequest(1, "recent_dictations", {{"limit", 1}}));
    ASSERT_TRUE(first);
    EXPECT_FALSE(toolText(*first).isError);

    ASSERT_TRUE(server.write(partial.bytes));
    server.closeInput();
    const auto line = server.readLine();
    ASSERT_TRUE(line);
    const json answer = json::parse(*line);
    EXPECT_EQ(answer.at("id"), partial.expectedId);
    if (partial.expectedId.is_null()) {
      EXPECT_EQ(answer.at("error").at("code"), -32700);
    } else if (!partial.expectedText.empty()) {
      EXPECT_EQ(toolText(answer).text, partial.expectedText);
    }
    EXPECT_FALSE(server.readLine()) << "nothing follows the last answer";
    const auto ending = server.wait();
    EXPECT_EQ(ending.status, 0);
    printEnding("stdin closed mid-line", ending);
  }
}

TEST(ClientGone, OutputClosedEndsTheServerAtItsNextWrite) {
  TempDir dir;
  buildLibrary(dir.path());
  // A client that exits leaves SIGPIPE at its default (the server dies of
  // it); a server started with SIGPIPE ignored sees EPIPE instead and must end
  // all the same.
  for (const bool defaultSigpipe : {true, false}) {
    SCOPED_TRACE(defaultSigpipe ? "SIGPIPE default" : "SIGPIPE ignored");
    auto options = LiveServer::on(dir.path());
    options.defaultSigpipe = defaultSigpipe;
    LiveServer server(options);
    const auto first = server.ask(toolCallRequest(1, "search_dictations", {{"query", "deploy"}}));
    ASSERT_TRUE(first);
    server.closeOutput();

    // Requests keep coming after nobody reads the answers; the first answer
    // the server tries to write ends it, and the rest are never run.
    std::string more;
    for (int id = 2; id < 2000; ++id) {
      more += toolCallRequest(id, "search_dictations", {{"query", "deploy friday"}});
    }
    (void)server.write(more);  // fails once the server has gone
    server.closeInput();
    const auto ending = server.wait();
    if (defaultSigpipe) {
      EXPECT_EQ(ending.status, 128 + SIGPIPE);
    } else {
      EXPECT_NE(ending.status, 0);
      EXPECT_NE(ending.status, -1) << "still running at the hang guard";
    }
    printEnding(
        defaultSigpipe ? "stdout closed, SIGPIPE default" : "stdout closed, SIGPIPE ignored",
        ending);
  }
}

TEST(ClientGone, IdleServerEndsAtEndOfInputWithoutSpinning) {
  LiveServer server(LiveServer::on("/nonexistent"));
  // One answer first, so the server is known to be waiting in its loop.
  ASSERT_TRUE(server.ask(request(1, "ping")));
  server.closeInput();
  const auto ending = server.wait();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(server.errorOutput(), "parlino-mcp: ready (library: /nonexistent/library.sqlite)\n");
  printEnding("stdin closed while idle", ending);
}
