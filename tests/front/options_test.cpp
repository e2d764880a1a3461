/*
 * Checks how the command line decides what the program does, first by calling readOptions()
 * directly and then by running the built program and comparing its output, error output and exit
 * status. Most runs are given a ping on standard input: a reply shows that the server started, its
 * absence that the program only printed something. The helper withArguments() fixes the variables
 * that decide the default library, so the expected paths are the same on every machine.
 */
#include "front/options.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fixture.h"
#include "support/interactive.h"
#include "support/process.h"

using namespace parlino;

namespace {

// Any running server answers this, so empty output shows that standard input
// was left unread.
const std::string kPing = request(1, "ping");
// Compared byte for byte, so the order of the keys, the missing spaces and the newline at the end
// all count.
const std::string kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})"
                          "\n";

// A PARLINO_DATA_DIR inherited from whoever runs the tests would win over the default, so it is
// cleared, while XDG_DATA_HOME makes the default /xdg/ParlinoNative/library.sqlite.
RunOptions withArguments(std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.environment["XDG_DATA_HOME"] = "/xdg";
  options.environment["PARLINO_DATA_DIR"] = std::nullopt;
  return options;
}

}  // namespace

// Of --version and --help the first one given wins, but --check yields to a -h after it. Words
// that aren't known exactly, such as --HELP or --check=1, are passed over without an error.
TEST(Options, ModesCountWhereverTheyStandAndTheFirstFolderWins) {
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::optional<std::string> dataDirectory;
  };
  // The word after --data-dir is its value, whatever it looks like: in --data-dir --check
  // --version the folder is "--check", and only --version is left to set the mode.
  const std::vector<Case> cases = {
      {{}, Mode::serve, std::nullopt},
      {{"--check"}, Mode::check, std::nullopt},
      {{"--data-dir", "/d", "--check"}, Mode::check, "/d"},
      {{"--check", "--data-dir", "/d"}, Mode::check, "/d"},
      {{"x", "--help"}, Mode::help, std::nullopt},
      {{"--check", "-h"}, Mode::help, std::nullopt},
      {{"--version", "--help"}, Mode::version, std::nullopt},
      {{"-h", "--version"}, Mode::help, std::nullopt},
      {{"--verison", "--data-dir", "/d"}, Mode::serve, "/d"},
      {{"--data-dir", "--help"}, Mode::serve, "--help"},
      {{"--data-dir", "--check", "--version"}, Mode::version, "--check"},
      {{"--data-dir", "/a", "--data-dir", "/b"}, Mode::serve, "/a"},
      {{"--data-dir"}, Mode::serve, std::nullopt},
      {{"--HELP", "-H", "--help ", "-v", "help", "--help=yes", "--check=1", ""},
       Mode::serve,
       std::nullopt},
  };
  for (const auto& [arguments, mode, dataDirectory] : cases) {
    // Brackets keep empty words and spaces at the end visible in a failure: "--help " and "" show
    // as [--help ][].
    std::string shown;
    for (const auto& argument : arguments) shown += "[" + argument + "]";
    const Options options = readOptions(arguments);
    EXPECT_EQ(options.mode, mode) << shown;
    EXPECT_EQ(options.dataDirectory, dataDirectory) << shown;
  }
}

TEST(CommandLine, VersionPrintsOnlyTheVersion) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--version"}, {"--data-dir", "/x", "--version"}, {"--version", "--help"}}) {
    // The three command lines have one, three and two words, so the count is enough to tell them
    // apart.
    SCOPED_TRACE(arguments.size());
    const ServerRun run = runServer(kPing, withArguments(arguments));
    // Equality also rules out a reply to the ping after the version.
    EXPECT_EQ(run.out, "parlino-mcp 0.1.0\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitStatus, 0);
  }
}

TEST(CommandLine, HelpPrintsUsageWithTheDefaultLocation) {
  const ServerRun help = runServer(kPing, withArguments({"--help"}));
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: parlino-mcp [--data-dir DIR]\n")) << help.out;
  EXPECT_TRUE(help.out.ends_with("\n"));
  // The last piece has a newline on both sides, so the path must fill a line of its own, indented
  // by two spaces.
  for (const std::string piece :
       {"--data-dir DIR", "PARLINO_DATA_DIR", "Model Context Protocol (MCP)",
        "standard input and output", "started by an MCP client",
        "\n  /xdg/ParlinoNative/library.sqlite\n"}) {
    EXPECT_NE(help.out.find(piece), std::string::npos) << piece;
  }
  EXPECT_EQ(help.out.find(R"("jsonrpc")"), std::string::npos) << "the ping was answered";

  // -h is the same request, wherever it stands, and other arguments change
  // nothing, not even the default shown.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"-h"}, {"--data-dir", "/x", "--help"}, {"-h", "--version"}, {"x", "--help"}}) {
    RunOptions options = withArguments(arguments);
    // Neither this nor the --data-dir /x in one of the cases may show up: the output must equal
    // that of the first run, which had no override.
    options.environment["PARLINO_DATA_DIR"] = "/env";
    const ServerRun run = runServer(kPing, options);
    EXPECT_EQ(run.out, help.out) << arguments.front();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// A misspelt option doesn't stop the server, since it still has to answer its client; the ready
// line tells which library was chosen.
TEST(CommandLine, AnythingElseStartsTheServer) {
  TempDir dir;
  const std::string defaultLibrary = "/xdg/ParlinoNative/library.sqlite";
  struct Case {
    std::vector<std::string> arguments;
    std::string library;
  };
  const std::vector<Case> cases = {
      {{}, defaultLibrary},
      {{"--data-dir", "/x", "--verison"}, "/x/library.sqlite"},
      {{"--data-dir", "--help"}, dir.path() + "/--help/library.sqlite"},
      {{"--data-dir", "-h", "--verbose"}, dir.path() + "/-h/library.sqlite"},
      {{"x", "--helpp"}, defaultLibrary},
      {{"--Help"}, defaultLibrary},
      {{"-help"}, defaultLibrary},
      {{"--help=yes"}, defaultLibrary},
      {{"-V"}, defaultLibrary},
      {{"--versions"}, defaultLibrary},
      {{""}, defaultLibrary},
  };
  for (const auto& [arguments, library] : cases) {
    // An empty list has no front(), so it is given a name here instead.
    SCOPED_TRACE(library + " from " + (arguments.empty() ? "no arguments" : arguments.front()));
    RunOptions options = withArguments(arguments);
    // Lets a relative folder be predicted: --data-dir --help must lead to the folder "--help"
    // inside this directory.
    options.workingDirectory = dir.path();
    const ServerRun run = runServer(kPing, options);
    EXPECT_EQ(run.out, kPong);
    EXPECT_EQ(run.err, "parlino-mcp: ready (library: " + library + ")\n");
    EXPECT_EQ(run.exitStatus, 0);
  }
}

TEST(CommandLine, PrintConfigFillsInThisProgramAndTheFolderItWouldRead) {
  TempDir dir;
  RunOptions options = withArguments({"--print-config", "cursor", "--data-dir", "lib"});
  options.workingDirectory = dir.path();
  const ServerRun run = runServer(kPing, options);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Instructions for the reader come before the entry, so the JSON starts at the first brace.
  // Parsing runs to the end of the output, so text after the entry, such as a reply to the ping,
  // would fail the test.
  const auto brace = run.out.find('{');
  ASSERT_NE(brace, std::string::npos) << run.out;
  const auto entry = nlohmann::json::parse(run.out.substr(brace));
  const auto& server = entry.at("mcpServers").at("parlino");
  // The program as the system knows it, never as it was typed.
  EXPECT_EQ(server.at("command"), std::filesystem::canonical(serverBinary()).string());
  // The relative "lib" must come out absolute, because a client may start the server from another
  // directory.
  EXPECT_EQ(server.at("args"), nlohmann::json::array({"--data-dir", dir.path() + "/lib"}));

  // An unknown client is an error, unlike an unknown option. Standard output stays empty, and the
  // message lists the accepted names, so adding a client changes this text.
  const ServerRun unknown = runServer(kPing, withArguments({"--print-config", "emacs"}));
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err,
            "parlino-mcp: --print-config takes the name of a client: claude-desktop, "
            "claude-code, codex, cursor, vscode, gemini.\n");
}

#ifdef __linux__
// util-linux's script gives the server a terminal for its standard input.
TEST(CommandLine, AtATerminalTheServerSaysWhatItWaitsFor) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script is missing";
  const ServerRun run =
      runProgram({"script", "-qec", serverBinary() + " --data-dir /nowhere", "/dev/null"}, "");
  // The terminal carries both output streams, so the message is looked for in run.out, among
  // whatever else was written there.
  EXPECT_NE(run.out.find("parlino-mcp: waiting for an MCP client on standard input"),
            std::string::npos)
      << run.out;
  // On pipes, as a client starts it, the ready line stays the only one.
  const ServerRun piped = runServer(kPing, withArguments({"--data-dir", "/nowhere"}));
  EXPECT_EQ(piped.err, "parlino-mcp: ready (library: /nowhere/library.sqlite)\n");
}
#endif
