#include "server/tool_result.h"

#include <nlohmann/json.hpp>

#include "text/utf8.h"
#include "tools/call.h"

namespace parlino {

namespace {

using nlohmann::json;

json toolResult(std::string text, bool isError) {
  // A message can name a path, and a path can hold bytes that are not UTF-8;
  // left as they are, the answer could not be written at all.
  makeWellFormedUtf8(text);
  return {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})},
          {"isError", isError}};
}

}  // namespace

json toolCallResult(const json& params, LibraryHandle& libraryHandle, const UserZone& zone) {
  std::string name;
  if (const auto found = params.find("name"); found != params.end() && found->is_string()) {
    name = found->get<std::string>();
  }
  static const json noArguments = json::object();
  const auto found = params.find("arguments");
  const json& arguments = found != params.end() && found->is_object() ? *found : noArguments;
  try {
    // The library is opened before the tool is chosen, so a library that
    // cannot be opened is reported for every tool name alike.
    return toolResult(callTool(name, arguments, {libraryHandle.open(), zone}), false);
  } catch (const MCPError& error) {
    return toolResult(error.what(), true);
  } catch (const std::exception& error) {
    return toolResult(std::string("Internal error: ") + error.what(), true);
  } catch (...) {
    return toolResult("Internal error.", true);
  }
}

}  // namespace parlino
