// A whole conversation that calls every tool, through its failure paths too,
// with the server's leak checker on: LeakSanitizer in the AddressSanitizer
// build, valgrind in the others. Any leak makes the server's exit status
// non-zero and its report lands on standard error.

#include <gtest/gtest.h>

#include "support/conversation.h"
#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

#if defined(__SANITIZE_ADDRESS__)
#define PARLINO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLINO_ASAN 1
#endif
#endif

namespace {

// Unused in a build with neither checker (a Mac without valgrind).
[[maybe_unused]] constexpr int kLeakExitCode = 23;

// The server's options under the leak checker this build has, or nothing.
std::optional<LiveServer::Options> leakCheckedServer() {
  LiveServer::Options options;
#if defined(PARLINO_ASAN)
  // The test binary and the server come from one build, so both carry
  // AddressSanitizer here; leak reports must not be turned off.
  options.environment["ASAN_OPTIONS"] =
      "detect_leaks=1:abort_on_error=0:exitcode=" + std::to_string(kLeakExitCode);
  return options;
#elif defined(PARLINO_VALGRIND)
  options.wrapper = {PARLINO_VALGRIND, "-q", "--leak-check=full",
                     "--errors-for-leak-kinds=definite,indirect,possible",
                     "--error-exitcode=" + std::to_string(kLeakExitCode)};
  return options;
#else
  return std::nullopt;
#endif
}

}  // namespace

TEST(LeakCheck, ConversationCallingEveryToolLeavesNoLeak) {
  auto options = leakCheckedServer();
  if (!options) GTEST_SKIP() << "neither AddressSanitizer nor valgrind is available";
  TempDir dir;
  options->environment["PARLINO_DATA_DIR"] = dir.path();
  const auto start = std::chrono::steady_clock::now();
  LiveServer server(*options);

  // A failed open first, then the library appears and is opened.
  auto missing = server.ask(toolCallRequest(0, "recent_dictations"));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(toolText(*missing).isError) << *missing;
  buildLibrary(dir.path());

  size_t answered = 0;
  for (const auto& line : everyToolConversation(1)) {
    const auto answer = server.ask(line);
    ASSERT_TRUE(answer) << line;
    ++answered;
  }
  // A parse error and a notification take their own paths through the loop.
  ASSERT_TRUE(
      server.write("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
                   "[1,2,{\"a\":\n"));
  const auto parseError = server.readLine();
  ASSERT_TRUE(parseError);
  EXPECT_NE(parseError->find("-32700"), std::string::npos) << *parseError;

  server.closeInput();
  const auto ending = server.wait();
  EXPECT_EQ(ending.status, 0) << server.errorOutput();
  EXPECT_EQ(server.errorOutput(),
            "parlino-mcp: ready (library: " + dir.path() + "/library.sqlite)\n");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("[ leak ] %zu answers; the checked run took %.2f s\n", answered + 2, took.count());
}
