#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/location.h"

namespace parlino {

// The text that a first argument of "--help" or "-h" (the usage) or
// "--version" (the version line) asks for in place of serving; nothing for
// any other first argument. Only the first argument is looked at, so
// "--data-dir --help" still names a directory called "--help".
std::optional<std::string> informationFor(std::string_view firstArgument, const Inputs& inputs);

// What the program is, its options and environment, and where the library
// lies by default for `inputs` (the command line and PARLINO_DATA_DIR in them
// do not change that default).
std::string usage(const Inputs& inputs);

// "parlino-mcp 0.1.0" and a line feed, the version being the build's.
std::string versionLine();

}  // namespace parlino
