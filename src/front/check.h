#pragma once

#include <string>

#include "front/inputs.h"

namespace parlino {

struct CheckOutcome {
  std::string report;   // lines for a person, the verdict last
  bool usable = false;  // whether all five tools would work
};

// What `parlino-mcp --check` prints: the library the server would read, found
// by the same rules and opened the same way, what is in it, and whether the
// five tools would work, with the reason and the fix when they would not.
// Reads the library, never writes it, and never reads standard input.
CheckOutcome checkLibrary(const Inputs& inputs);

}  // namespace parlino
