#pragma once

#include "library/library.h"
#include "tools/time_window.h"

namespace parlino {

// What a tool call works with beside its arguments, all of it owned by the
// process: the open library and the user's time zone, found at start.
struct ToolContext {
  Library& library;
  const UserZone& zone;
};

}  // namespace parlino
