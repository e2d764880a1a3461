#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <span>

#include <nlohmann/json.hpp>

#include "front/check.h"
#include "front/client_config.h"
#include "front/inputs.h"
#include "front/location.h"
#include "front/options.h"
#include "front/synonym_location.h"
#include "front/usage.h"
#include "library/library_handle.h"
#include "server/dispatch.h"
#include "server/line_reader.h"
#include "server/message.h"
#include "server/response.h"
#include "tools/catalogue.h"

int main(int argc, char** argv) {
  using namespace parlino;
  const Inputs inputs = readInputs(argc, argv);

  // The program's own path is no option.
  const Options options = readOptions(
      std::span<const std::string>(inputs.arguments).subspan(inputs.arguments.empty() ? 0 : 1));

  // --help, --version and --check are answered before anything is read from
  // the client.
  const auto answer = [](const std::string& text, bool success) {
    if (!print(text)) {
      log("could not write to standard output");
      return 1;
    }
    return success ? 0 : 1;
  };
  switch (options.mode) {
    case Mode::help:
      return answer(usage(inputs), true);
    case Mode::version:
      return answer(versionLine(), true);
    case Mode::printConfig: {
      // The folder the server would read, so that the entry names it even
      // when it is the default one: a client's environment may differ.
      const std::string path = libraryPath(inputs);
      const std::string folder = path.substr(0, path.rfind('/'));
      const std::string binary = inputs.executable.value_or(
          inputs.arguments.empty() ? std::string("parlino-mcp") : inputs.arguments.front());
      const auto text = clientConfig(options.client, binary, folder);
      if (!text) {
        std::string names;
        for (const auto name : configurableClients())
          names += (names.empty() ? "" : ", ") + std::string(name);
        log("--print-config takes the name of a client: " + names + ".");
        return 2;
      }
      return answer(*text, true);
    }
    case Mode::check: {
      const CheckOutcome outcome = checkLibrary(inputs);
      return answer(outcome.report, outcome.usable);
    }
    case Mode::serve:
      break;
  }

    // A search for a common prefix makes SQLite build doclists of several
    // megabytes. By default the C library hands such blocks back to the kernel
    // when they are freed and takes them again, page fault by page fault, on the
    // next search; keeping them in the heap costs no more than the peak it has
    // already reached.
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif

  // What the process owns: the library is only located here; the first tool
  // call opens it. The synonym table too, read by the first closest matches.
  Synonyms synonyms(synonymTablePaths(inputs.executable));
  LibraryHandle library(libraryPath(inputs), &synonyms);
  // The user's days are those of the zone the process starts in.
  const UserZone zone = userZone(inputs.timeZoneVariable);
  Server server(catalogue(zone), library, zone);
  log("ready (library: " + library.path() + ")");
  // A person who started the server at a terminal would otherwise see it
  // wait without a word.
  if (inputs.interactive) {
    log("waiting for an MCP client on standard input; this program is started by one (see "
        "parlino-mcp --help, and --check to test the library). Press Ctrl-D to end.");
  }

  LineReader input(STDIN_FILENO);
  while (true) {
    // The library is let go as soon as no request is waiting: while the
    // server holds its files the app's close cannot checkpoint and remove its
    // -wal, and a library the app then renames over the old one would meet
    // that old log. A pipelined burst keeps the connection.
    if (!input.waitForLine(std::chrono::milliseconds{0})) {
      // Before that, what the last answer left for later, such as the row
      // sizes a ranking wanted, while no request waits: it stops when one
      // comes.
      library.useIdleTime([&] { return input.waitForLine(std::chrono::milliseconds{0}); });
      if (!input.waitForLine(std::chrono::milliseconds{0})) library.close();
    }
    const auto line = input.next();
    if (!line) break;
    handleLine(*line, server);
  }
  return 0;
}
