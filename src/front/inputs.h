#pragma once

#include "front/location.h"

namespace parlino {

// The command line, the environment and the working directory, read once at
// start-up; nothing deeper reads the process's own arguments or environment.
Inputs readInputs(int argc, const char* const* argv);

}  // namespace parlino
