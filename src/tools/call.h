#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "tools/tool_context.h"

namespace parlino {

// Runs one tool on the open library and returns the text the assistant reads.
// Bad arguments and unknown names throw MCPError::invalidParams; library
// failures pass through as MCPError::library.
std::string callTool(const std::string& name, const nlohmann::json& arguments,
                     const ToolContext& context);

}  // namespace parlino
