/*
 * Looks the name up in the tool table and runs what it finds; an unknown name throws instead.
 */
#include "tools/call.h"

#include <nlohmann/json.hpp>

#include "tools/tool_table.h"

namespace parlino {

std::string callTool(const std::string& name, const nlohmann::json& arguments,
                     const ToolContext& context) {
  if (const Tool* tool = findTool(name)) return tool->run(arguments, context);
  throw MCPError::invalidParams("Unknown tool " + name + ".");
}

}  // namespace parlino
