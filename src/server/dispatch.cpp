#include "server/dispatch.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/response.h"
#include "text/utf8.h"
#include "tools/call.h"
#include "version.h"

namespace parlino {

namespace {

using nlohmann::json;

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
  // left as they are, the answer could not be written at all.
  makeWellFormedUtf8(text);
  return {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})},
          {"isError", isError}};
}

json toolCall(const json& params, LibraryHandle& libraryHandle) {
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
    return toolResult(callTool(name, arguments, libraryHandle.open()), false);
  } catch (const MCPError& error) {
    return toolResult(error.what(), true);
  } catch (const std::exception& error) {
    return toolResult(std::string("Internal error: ") + error.what(), true);
  } catch (...) {
    return toolResult("Internal error.", true);
  }
}

}  // namespace

Server::Server(const json& tools, LibraryHandle& libraryHandle)
    : toolsList(serialize({{"tools", tools}})), library(libraryHandle) {}

void handle(const json& message, Server& server) {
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
    replySerialized(id, server.toolsList);
  } else if (method == "tools/call") {
    reply(id, toolCall(params, server.library));
  } else {
    fail(id, kMethodNotFound, "Method not found: " + std::string(method));
  }
}

}  // namespace parlino
