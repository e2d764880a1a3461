#include "server/dispatch.h"

#include <algorithm>
#include <optional>

#include "library/library.h"
#include "library/location.h"
#include "library/utf8.h"
#include "server/response.h"
#include "tools/call.h"
#include "tools/catalogue.h"

namespace {

using nlohmann::json;

// Opened on the first tool call that finds the file, then kept for the life
// of the process.
std::optional<Library> library;

json handshake(const json& params) {
  std::string_view version = supportedProtocols.front();
  if (const auto requested = params.find("protocolVersion");
      requested != params.end() && requested->is_string()) {
    const auto& text = requested->get_ref<const std::string&>();
    if (std::ranges::find(supportedProtocols, text) != supportedProtocols.end()) version = text;
  }
  return {{"protocolVersion", version},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo",
           {{"name", "parlino"}, {"title", "Parlino dictations"}, {"version", serverVersion}}},
          {"instructions",
           "Read-only access to the user's Parlino dictations (what they said by voice, cleaned "
           "up). Search before guessing."}};
}

json toolResult(std::string text, bool isError) {
  // A message can name a path, and a path can hold bytes that are not UTF-8;
  // left as they are, the answer could not be written at all. Well-formed
  // text, nearly every text, is moved into the result as it is.
  if (!isValidUtf8(text)) text = sanitizeUtf8(text);
  return {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})},
          {"isError", isError}};
}

json toolCall(const json& params) {
  std::string name;
  if (const auto found = params.find("name"); found != params.end() && found->is_string()) {
    name = found->get<std::string>();
  }
  static const json noArguments = json::object();
  const auto found = params.find("arguments");
  const json& arguments = found != params.end() && found->is_object() ? *found : noArguments;
  try {
    // The path is resolved afresh until an open succeeds, so a library that
    // appears later is found on the next call.
    if (!library) library.emplace(libraryPath());
    return toolResult(callTool(name, arguments, *library), false);
  } catch (const MCPError& error) {
    return toolResult(error.what(), true);
  } catch (const std::exception& error) {
    return toolResult(std::string("Internal error: ") + error.what(), true);
  } catch (...) {
    return toolResult("Internal error.", true);
  }
}

}  // namespace

void handle(const json& message) {
  const auto idMember = message.find("id");
  if (idMember == message.end()) return;
  const json& id = *idMember;

  std::string_view method;
  if (const auto found = message.find("method"); found != message.end() && found->is_string()) {
    method = found->get_ref<const std::string&>();
  }
  static const json noParams = json::object();
  const auto paramsMember = message.find("params");
  const json& params =
      paramsMember != message.end() && paramsMember->is_object() ? *paramsMember : noParams;

  if (method == "initialize") {
    reply(id, handshake(params));
  } else if (method == "ping") {
    replySerialized(id, "{}");
  } else if (method == "tools/list") {
    // The catalogue never changes, so its answer is serialized once.
    static const std::string toolsAnswer = serialize({{"tools", tools}});
    replySerialized(id, toolsAnswer);
  } else if (method == "tools/call") {
    reply(id, toolCall(params));
  } else {
    fail(id, kMethodNotFound, "Method not found: " + std::string(method));
  }
}
