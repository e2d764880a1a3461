#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "tools/tool_context.h"

namespace parlino {

// One tool: what the catalogue announces of it and what runs when it is
// called. The table of them is the one list of tools: the catalogue, the
// dispatch of a call and the check a person runs all read it.
struct Tool {
  const char* name;
  const char* title;
  const char* description;
  nlohmann::json (*inputSchema)(const UserZone& zone);
  std::string (*run)(const nlohmann::json& arguments, const ToolContext& context);
  // A call that runs the tool's statements once, whatever it finds, for the
  // check a person runs: JSON text of the arguments.
  const char* probeArguments;
  // Whether the tool reads the full-text index, which a library can lack.
  bool readsFullTextIndex = false;
};

// The five read-only tools, in the order the client lists them.
std::span<const Tool> toolTable();

// The tool of that name, or nothing.
const Tool* findTool(std::string_view name);

}  // namespace parlino
