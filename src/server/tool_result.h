#pragma once

#include <nlohmann/json_fwd.hpp>

#include "library/library_handle.h"
#include "tools/time_window.h"

namespace parlino {

// Runs the tools/call request with `params` and returns its result: the tool's
// text as one text content element, marked as an error when the tool failed.
// Every failure is a result, never a protocol error, in both protocol eras.
nlohmann::json toolCallResult(const nlohmann::json& params, LibraryHandle& libraryHandle,
                              const UserZone& zone);

}  // namespace parlino
