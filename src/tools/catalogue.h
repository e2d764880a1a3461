#pragma once

#include <nlohmann/json_fwd.hpp>

namespace parlino {

// The four read-only tools, in the order the client lists them. Built once at
// start-up; every tools/list answer carries it.
nlohmann::json catalogue();

}  // namespace parlino
