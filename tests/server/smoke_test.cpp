/*
 * Runs the server once on a freshly built library with a ping and a search, and checks the exit
 * status and the two answers in order.
 */
#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/process.h"

TEST(Smoke, AnswersPingAndSearches) {
  TempDir dir;
  buildLibrary(dir.path());
  const ServerRun run =
      runServerOn(dir.path(), request(1, "ping") +
                                  toolCallRequest(2, "search_dictations", {{"query", "deploy"}}));
  EXPECT_EQ(run.exitStatus, 0);
  const auto parsed = answers(run.out);
  ASSERT_EQ(parsed.size(), 2u) << run.out;
  // `dump()` writes sorted keys without spaces, which the expected text follows.
  EXPECT_EQ(parsed[0].dump(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(
      toolText(parsed[1]).text,
      "[2025-02-01T14:26:40Z \u00B7 Notes \u00B7 id EMP7]\nraw only transcript about deploys\n\n"
      "[2025-02-01T08:53:20Z \u00B7 Slack \u00B7 id D1E5]\nDeployment of the Friday release went "
      "fine.");
}
