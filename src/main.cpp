#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <nlohmann/json.hpp>

#include "check.h"
#include "command_line.h"
#include "inputs.h"
#include "library/library_handle.h"
#include "library/location.h"
#include "server/dispatch.h"
#include "server/line_reader.h"
#include "server/message.h"
#include "server/response.h"
#include "tools/catalogue.h"

int main(int argc, char** argv) {
  using namespace parlino;
  const Inputs inputs = readInputs(argc, argv);

  // --help, --version and --check are answered before anything is read from
  // the client, and only as the first argument: every other argument is left to
  // libraryPath, so a client's command line always starts a server.
  if (argc > 1) {
    if (std::string_view(argv[1]) == "--check") {
      const CheckOutcome outcome = checkLibrary(inputs);
      if (!print(outcome.report)) {
        log("could not write to standard output");
        return 1;
      }
      return outcome.usable ? 0 : 1;
    }
    if (const auto text = informationFor(argv[1], inputs)) {
      if (print(*text)) return 0;
      log("could not write to standard output");
      return 1;
    }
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
  // call opens it.
  LibraryHandle library(libraryPath(inputs));
  Server server(catalogue(), library);
  log("ready (library: " + library.path() + ")");

  LineReader input(STDIN_FILENO);
  while (true) {
    // Once the client has been quiet for a moment the library is let go, so
    // that no file of it stays open while the app works on it; a burst of
    // calls keeps the connection.
    if (!input.waitForLine(LibraryHandle::kIdleTime)) library.close();
    const auto line = input.next();
    if (!line) break;
    handleLine(*line, server);
  }
  return 0;
}
