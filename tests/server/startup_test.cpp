/*
 * Starts the server as a separate process and checks which library path it settles on, what it
 * writes to standard error and how it behaves while its input stays open. The location tests put
 * the deciding variables under control through `isolated` and read the path back from the ready
 * line. The session tests talk to a `LiveServer` through `exchangeLine` and finish with
 * `expectCleanEnd`.
 */
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/open_files.h"
#include "support/process.h"

extern char** environ;

namespace {

// Includes the newline and is compared with all of standard error, so any further output fails
// too.
std::string readyLine(const std::string& path) {
  return "parlino-mcp: ready (library: " + path + ")\n";
}

// Every variable that decides the location, taken away unless a row sets it.
RunOptions isolated() {
  RunOptions options;
  // `nullopt` takes a variable away, which is not the same as setting it to an empty string; the
  // rows below test both. The fixed HOME makes the fallback path the same on every machine.
  options.environment = {
      {"PARLINO_DATA_DIR", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}, {"HOME", "/home/u"}};
  return options;
}

// The expected home when HOME is missing or empty. It is looked up because it depends on the user
// running the tests.
std::string passwordHome() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_dir : "";
}

struct Start {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  RunOptions options;
  std::string path;  // the library path the ready line must name
};

// Found by googletest through the argument's type, so a failure shows the row's name and not the
// bytes of the struct.
void PrintTo(const Start& start, std::ostream* out) {
  *out << start.name;
}

Start startWith(const char* name, std::vector<std::string> arguments,
                std::map<std::string, std::optional<std::string>> environment, std::string path) {
  Start start{name, isolated(), std::move(path)};
  start.options.arguments = std::move(arguments);
  // Laid over the defaults one variable at a time, so a row with `nullopt` can remove even HOME.
  for (auto& [variable, value] : environment) start.options.environment[variable] = value;
  return start;
}

class ReadyLine : public testing::TestWithParam<Start> {};

TEST_P(ReadyLine, NamesTheLibraryAndNothingElseIsWritten) {
  // The input is empty, so the server has nothing to answer and ends by itself.
  const ServerRun run = runServer("", GetParam().options);
  EXPECT_EQ(run.err, readyLine(GetParam().path));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitStatus, 0);
}

// The rows add up to an order: the option, PARLINO_DATA_DIR, an absolute XDG_DATA_HOME, HOME, then
// the password database. An empty variable counts as missing, and a relative XDG_DATA_HOME is
// passed over.
INSTANTIATE_TEST_SUITE_P(
    Locations, ReadyLine,
    testing::Values(
        startWith("DataDir", {"--data-dir", "/srv/data/"}, {}, "/srv/data/library.sqlite"),
        startWith("Variable", {}, {{"PARLINO_DATA_DIR", "/env"}}, "/env/library.sqlite"),
        startWith("CommandLineBeatsVariable", {"--data-dir", "/a"}, {{"PARLINO_DATA_DIR", "/b"}},
                  "/a/library.sqlite"),
        startWith("DataDirLastFallsToVariable", {"x", "--data-dir"}, {{"PARLINO_DATA_DIR", "/env"}},
                  "/env/library.sqlite"),
        startWith("EqualsFormIsNoOption", {"--data-dir=/x"}, {},
                  "/home/u/.local/share/ParlinoNative/library.sqlite"),
        startWith("EmptyVariable", {}, {{"PARLINO_DATA_DIR", ""}},
                  "/home/u/.local/share/ParlinoNative/library.sqlite"),
        startWith("XdgDataHome", {}, {{"XDG_DATA_HOME", "/xdg"}},
                  "/xdg/ParlinoNative/library.sqlite"),
        startWith("RelativeXdgDataHome", {}, {{"XDG_DATA_HOME", "xdg"}},
                  "/home/u/.local/share/ParlinoNative/library.sqlite"),
        startWith("HomeFromPasswordDatabase", {}, {{"HOME", std::nullopt}},
                  passwordHome() + "/.local/share/ParlinoNative/library.sqlite"),
        startWith("EmptyHome", {}, {{"HOME", ""}},
                  passwordHome() + "/.local/share/ParlinoNative/library.sqlite")),
    [](const auto& start) { return std::string(start.param.name); });

TEST(ReadyLine, RelativeDataDirIsTakenInTheWorkingDirectory) {
  TempDir dir;
  // Resolved because the temporary directory may be reached through a symbolic link.
  const std::string here = std::filesystem::canonical(dir.path()).string();
  // An empty argument means the working directory itself, and `~` is an ordinary directory name,
  // since no shell expands it.
  for (const auto& [argument, path] :
       std::vector<std::pair<std::string, std::string>>{{"", here + "/library.sqlite"},
                                                        {"notes", here + "/notes/library.sqlite"},
                                                        {"~", here + "/~/library.sqlite"}}) {
    RunOptions options = isolated();
    options.arguments = {"--data-dir", argument};
    options.workingDirectory = dir.path();
    EXPECT_EQ(runServer("", options).err, readyLine(path)) << argument;
  }
}

TEST(Startup, StandardErrorCarriesOnlyTheReadyLine) {
  // Nothing that goes wrong later is logged.
  TempDir dir;
  const std::string dataDirectory = dir.file("missing");
  // Sends broken JSON, a number too large for a double, 600 open brackets, an unknown method, a
  // search without a library and a byte that is not UTF-8.
  const ServerRun run =
      runServerOn(dataDirectory, "[]\n{\n1e400\n" + std::string(600, '[') + "\n" +
                                     R"({"id":1,"method":"nope"})"
                                     "\n" +
                                     toolCallRequest(2, "search_dictations", {{"query", "x"}}) +
                                     "{\"id\":3,\"method\":\"\xFF\"}\n" + request(4, "ping") + "}");
  EXPECT_EQ(run.err, readyLine(dataDirectory + "/library.sqlite"));
  // Nine lines go in and nine answers come out; the last line, `}`, counts although no newline
  // ends it.
  EXPECT_EQ(outputLines(run.out).size(), 9u) << run.out;
  EXPECT_EQ(run.exitStatus, 0);
}

// Writes one line and waits for one answer line while the input stays open;
// an answer held back in a buffer would never come.
std::string exchangeLine(LiveServer& server, const std::string& line) {
  // A failed write and a missing answer both give an empty string, which matches no expected
  // answer.
  if (!server.write(line)) return "";
  return server.readLine().value_or("");
}

// Ends the input: nothing more may come, and the exit status is 0.
void expectCleanEnd(LiveServer& server) {
  // Must come first: the server runs until its input ends, so reading or waiting before this could
  // block.
  server.closeInput();
  EXPECT_EQ(server.readLine(), std::nullopt);
  EXPECT_EQ(server.wait().status, 0);
}

TEST(Startup, AnswersEachRequestBeforeReadingTheNext) {
  TempDir dir;
  LiveServer session(LiveServer::on(dir.path()));
  EXPECT_EQ(exchangeLine(session, request(1, "ping")), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(exchangeLine(session, "[]\n"),
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
  EXPECT_EQ(exchangeLine(session, R"({"id":2,"method":"x"})"
                                  "\n"),
            R"({"error":{"code":-32601,"message":"Method not found: x"},"id":2,"jsonrpc":"2.0"})");
  expectCleanEnd(session);
}

TEST(Startup, OpensTheLibraryOnceItAppearsAndFollowsIt) {
  TempDir dir;
  LiveServer session(LiveServer::on(dir.path()));
  // All four calls go to the same process. An empty line from `exchangeLine` makes the parse
  // throw, which fails the test.
  const auto call = [&](int id) {
    return toolText(
        nlohmann::json::parse(exchangeLine(session, toolCallRequest(id, "list_dictionary"))));
  };
  const std::string openFailure =
      "Could not open the Parlino library at " + dir.path() + "/library.sqlite.";
  const ToolText missing = call(1);
  EXPECT_TRUE(missing.isError);
  EXPECT_EQ(missing.text, openFailure);

  // The next call looks again and finds the library.
  buildLibrary(dir.path());
  const ToolText found = call(2);
  EXPECT_FALSE(found.isError) << found.text;

  // Once its files are gone, the library is gone, even from an open
  // connection; and it is found again when it comes back.
  std::filesystem::remove_all(dir.path());
  // On POSIX systems a deleted file stays readable through an open descriptor, so the server has
  // to notice the loss by itself.
  const ToolText gone = call(3);
  EXPECT_TRUE(gone.isError);
  EXPECT_EQ(gone.text, openFailure);
  // `remove_all` took the directory along with its contents.
  std::filesystem::create_directory(dir.path());
  buildLibrary(dir.path());
  EXPECT_EQ(call(4).text, found.text);

  expectCleanEnd(session);
}

TEST(Startup, ToolCallWithoutIdOpensNothing) {
  TempDir dir;
  const std::string path = buildLibrary(dir.path());
  LiveServer session(LiveServer::on(dir.path()));
  // Both lines go out in one write and one answer is read. That it is the ping's shows the
  // notification was passed without an answer.
  EXPECT_EQ(exchangeLine(session, R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":)"
                                  R"("list_dictionary"}})"
                                  "\n" +
                                      request(1, "ping")),
            R"({"id":1,"jsonrpc":"2.0","result":{}})");
  // Had the notification opened the library, its file would stay open until
  // the server had been quiet for a while; this look comes right after.
  const auto held = openFilesOf(session.pid());
  // Without a list the loop below would have nothing to check, so failing to get one must stop the
  // test.
  ASSERT_TRUE(held) << "cannot list the files the server holds open";
  for (const auto& file : *held) EXPECT_NE(file, std::filesystem::weakly_canonical(path).string());
  expectCleanEnd(session);
}

}  // namespace
