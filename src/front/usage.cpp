/*
 * Composes the texts for --help and --version. The help is fixed text around two parts that depend
 * on the inputs: the platform's rule for the default location, and the path that libraryPath works
 * out by that rule for this user.
 */
#include "front/usage.h"

#include "version.h"

namespace parlino {

namespace {

// How the default location is found, in the words of the platform's rule.
std::string_view defaultRule(Platform platform) {
  // Chosen by the value in Inputs and not by the preprocessor, so either wording can be produced
  // on any build. Both end in "here:" and a line feed because usage puts the path on the next
  // line.
  switch (platform) {
    case Platform::macos:
      return "Without either, the library is the Parlino app's own:\n"
             "ParlinoNative/library.sqlite in ~/Library/Application Support; here:\n";
    case Platform::xdg:
      break;
  }
  return "Without either, the library is the Parlino app's own:\n"
         "ParlinoNative/library.sqlite in $XDG_DATA_HOME, or in ~/.local/share when\n"
         "XDG_DATA_HOME is not set; here:\n";
}

}  // namespace

std::string usage(const Inputs& inputs) {
  // The default is worked out by the same rules the server follows, with
  // nothing on the command line or in the environment to override it.
  Inputs withoutOverrides = inputs;
  // This drops the program's own path too, which locateLibrary accepts: it skips the first
  // argument only when there is one.
  withoutOverrides.arguments.clear();
  withoutOverrides.dataDirVariable.reset();

  // The client names below repeat the rows of kClients in client_config.cpp, so a client added
  // there must be added here by hand.
  std::string text =
      "Usage: parlino-mcp [--data-dir DIR]\n"
      "       parlino-mcp --check [--data-dir DIR]\n"
      "       parlino-mcp --print-config CLIENT [--data-dir DIR]\n"
      "       parlino-mcp --help | -h | --version\n"
      "\n"
      "Gives an AI assistant read-only access to the voice dictations that the\n"
      "Parlino desktop app keeps in library.sqlite: full-text search, the latest\n"
      "dictations, one dictation by id, and the personal dictionary.\n"
      "\n"
      "It speaks the Model Context Protocol (MCP) over standard input and output,\n"
      "one JSON-RPC message per line, and is meant to be started by an MCP client,\n"
      "not run by hand: register it with your assistant's client, which starts it\n"
      "when needed. It runs until its standard input ends.\n"
      "\n"
      "Options (all but --data-dir's folder count wherever they stand):\n"
      "  --data-dir DIR    read DIR/library.sqlite\n"
      "  --check           report on the library the server would read (where it\n"
      "                    is, what is in it, whether the tools can read it) and\n"
      "                    exit: 0 when all five tools would work, 1 otherwise\n"
      "  --print-config CLIENT\n"
      "                    print the entry that registers this program, with its\n"
      "                    path and the library's folder filled in, for CLIENT:\n"
      "                    claude-desktop, claude-code, codex, cursor, vscode or\n"
      "                    gemini; then exit\n"
      "  -h, --help        print this help and exit\n"
      "  --version         print the version and exit\n"
      "\n"
      "Environment:\n"
      "  PARLINO_DATA_DIR  the directory holding library.sqlite, when --data-dir\n"
      "                    is not given\n"
      "\n";
  text += defaultRule(inputs.platform);
  // The home and XDG_DATA_HOME are still in the copy, so the path is this user's own. On the XDG
  // platform, a home of /home/u without XDG_DATA_HOME gives
  // /home/u/.local/share/ParlinoNative/library.sqlite.
  text += "  " + libraryPath(withoutOverrides) + "\n";
  text +=
      "\n"
      "On start it writes one line to standard error, naming the library it reads:\n"
      "  parlino-mcp: ready (library: PATH)\n"
      "See parlino-mcp(1) for more.\n";
  return text;
}

std::string versionLine() {
  return "parlino-mcp " + std::string(serverVersion) + "\n";
}

}  // namespace parlino
