#include <unistd.h>

#include "library/location.h"
#include "server/line_reader.h"
#include "server/message.h"
#include "server/response.h"

int main() {
  // The process-wide values (version, protocols, catalogue, date formatter)
  // are constants; the library is opened on the first tool call, not here.
  log("ready (library: " + libraryPath() + ")");

  LineReader input(STDIN_FILENO);
  while (const auto line = input.next()) handleLine(*line);
  return 0;
}
