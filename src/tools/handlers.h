#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "tools/tool_context.h"

namespace parlino {

// What each tool does with its arguments on the open library: the text the
// assistant reads. Bad arguments throw MCPError::invalidParams; library
// failures pass through as MCPError::library.
std::string searchDictations(const nlohmann::json& arguments, const ToolContext& context);
std::string recentDictations(const nlohmann::json& arguments, const ToolContext& context);
std::string getDictation(const nlohmann::json& arguments, const ToolContext& context);
std::string listDictionary(const nlohmann::json& arguments, const ToolContext& context);
// In overview_tool.cpp.
std::string dictationOverview(const nlohmann::json& arguments, const ToolContext& context);

// What get_dictation answers for the dictation with this id (not empty),
// found as it finds it; nothing when there is none.
std::optional<std::string> dictationText(std::string_view id, Library& library);

}  // namespace parlino
