#pragma once

#include <nlohmann/json_fwd.hpp>

#include "tools/time_window.h"

namespace parlino {

// The five read-only tools, in the order the client lists them. Built once at
// start-up; every tools/list answer carries it. The descriptions of the time
// arguments name the user's time zone.
nlohmann::json catalogue(const UserZone& zone);

}  // namespace parlino
