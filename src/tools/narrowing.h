#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "library/row_filter.h"
#include "tools/tool_context.h"

namespace parlino {

// What narrows a tool's dictations beside its words, read from `days`,
// `since`, `until`, `app` and `before` by the one set of rules every tool
// shares, and the line that names its time window (empty without one).
struct Narrowing {
  RowFilter filter;
  std::string windowLine;
  // What a page after this one must be asked with as well.
  std::string readOnWith;
  // The moment the arguments were read at (seconds since 1970), which
  // placed `days`, "today" and "yesterday".
  double now = 0;
};

// Throws MCPError::invalidParams, with the texts every tool shares, for a
// value those rules do not take.
Narrowing narrowingArguments(const nlohmann::json& arguments, const ToolContext& context);

}  // namespace parlino
