#pragma once

#include <optional>
#include <string>

namespace parlino {

// The absolute path of the running program, links resolved, as the system
// knows it (not argv[0], which is whatever the caller typed); nothing where
// the system cannot say. An input of the process like the environment: read
// it once, at the front door.
std::optional<std::string> executablePath();

}  // namespace parlino
