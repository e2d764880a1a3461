/*
 * Routes one parsed message to the code that answers it and sends the reply. Requests that claim
 * the per-request era go to handlePerRequest; the rest are matched by method name here. The Server
 * handed along holds both tool lists already serialized, so listing the tools builds no JSON
 * result again.
 */
#include "server/dispatch.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/identity.h"
#include "server/per_request_era.h"
#include "server/resource_requests.h"
#include "server/response.h"
#include "server/tool_result.h"
#include "version.h"

namespace parlino {

namespace {

using nlohmann::json;

json handshake(const json& params) {
  std::string_view version = fallbackProtocol;
  // A requested version found in the list is echoed, so "2024-11-05" comes back as it is; an
  // unknown, missing or non-string one leaves the fallback.
  if (const auto requested = params.find("protocolVersion");
      requested != params.end() && requested->is_string()) {
    const auto& text = requested->get_ref<const std::string&>();
    const auto end = supportedProtocols.end();
    if (std::find(supportedProtocols.begin(), end, text) != end) version = text;
  }
  return {
      {"protocolVersion", version},
      {"capabilities", serverCapabilities()},
      {"serverInfo", {{"name", kServerName}, {"title", kServerTitle}, {"version", serverVersion}}},
      {"instructions", kInstructions}};
}

}  // namespace

json serverCapabilities() {
  return {{"tools", {{"listChanged", false}}},
          {"resources", {{"listChanged", false}}},
          {"completions", json::object()}};
}

// The library and the zone are kept as references, so both must outlive the Server.
Server::Server(const json& tools, LibraryHandle& libraryHandle, const UserZone& userZone)
    : toolsList(serialize({{"tools", tools}})),
      toolsListPerRequest(serialize(perRequestToolsList(tools))),
      library(libraryHandle),
      zone(userZone) {}

void handle(const json& message, Server& server) {
  const auto idMember = message.find("id");
  // Only a missing id means silence; a null id goes on to be answered.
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

  // Each request says which era it belongs to; nothing carries over from one
  // request to the next, so both eras can be served side by side.
  if (claimsPerRequestEra(method, params)) {
    // Tested before the method names because tools/list and tools/call exist in both eras; an
    // initialize with a protocol key in _meta also lands here and is refused.
    handlePerRequest(id, method, params, server);
  } else if (method == "initialize") {
    reply(id, handshake(params));
  } else if (method == "ping") {
    replySerialized(id, "{}");
  } else if (method == "tools/list") {
    replySerialized(id, server.toolsList);
  } else if (method == "tools/call") {
    reply(id, toolCallResult(params, server.library, server.zone));
  } else if (isResourceMethod(method)) {
    sendAnswer(id, resourceAnswer(method, params, server.library));
  } else {
    fail(id, kMethodNotFound, "Method not found: " + std::string(method));
  }
}

}  // namespace parlino
