#pragma once

#include <string>

#include "front/location.h"

namespace parlino {

// What the program is, its options and environment, and where the library
// lies by default for `inputs` (the command line and PARLINO_DATA_DIR in them
// do not change that default).
std::string usage(const Inputs& inputs);

// "parlino-mcp 0.1.0" and a line feed, the version being the build's.
std::string versionLine();

}  // namespace parlino
