#include "server/per_request_era.h"

#include <nlohmann/json.hpp>

#include "server/dispatch.h"
#include "server/identity.h"
#include "server/response.h"
#include "server/tool_result.h"
#include "version.h"

namespace parlino {

namespace {

using nlohmann::json;

constexpr const char* kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr const char* kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr const char* kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// How long a client may keep the discover and tools/list results. Both change
// only with the program, and a client starts a new server process after an
// upgrade anyway.
constexpr int64_t kCacheMilliseconds = 3600000;

// The member every result of this era carries: a request may reach a server
// that knows nothing of the client's earlier ones, so each answer says which
// server gave it.
json serverMeta() {
  return {{kServerInfoKey,
           {{"name", kServerName}, {"title", kServerTitle}, {"version", serverVersion}}}};
}

json discoverResult() {
  return {{"resultType", "complete"},
          {"supportedVersions", json::array({perRequestProtocol})},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"instructions", kInstructions},
          {"ttlMs", kCacheMilliseconds},
          {"cacheScope", "public"},
          {"_meta", serverMeta()}};
}

}  // namespace

bool claimsPerRequestEra(const json& params) {
  const auto meta = params.find("_meta");
  return meta != params.end() && meta->is_object() && meta->contains(kVersionKey);
}

json perRequestToolsList(const json& tools) {
  return {{"resultType", "complete"},
          {"tools", tools},
          {"ttlMs", kCacheMilliseconds},
          {"cacheScope", "public"},
          {"_meta", serverMeta()}};
}

void handlePerRequest(const json& id, std::string_view method, const json& params, Server& server) {
  // A method this era does not have is unknown whatever else the request
  // holds; initialize and ping belong to the handshake only.
  if (method != "server/discover" && method != "tools/list" && method != "tools/call") {
    fail(id, kMethodNotFound, "Method not found: " + std::string(method));
    return;
  }
  const json& meta = params.at("_meta");
  const json& version = meta.at(kVersionKey);
  if (!version.is_string()) {
    fail(id, kInvalidParams, std::string(kVersionKey) + " in _meta must be a string");
    return;
  }
  // The version is judged before the rest of _meta: what a request of
  // another revision must carry is that revision's business.
  if (version.get_ref<const std::string&>() != perRequestProtocol) {
    fail(id, kUnsupportedProtocolVersion, "Unsupported protocol version",
         {{"supported", json::array({perRequestProtocol})}, {"requested", version}});
    return;
  }
  const auto capabilities = meta.find(kCapabilitiesKey);
  if (capabilities == meta.end()) {
    fail(id, kInvalidParams, std::string("Missing ") + kCapabilitiesKey + " in _meta");
    return;
  }
  if (!capabilities->is_object()) {
    fail(id, kInvalidParams, std::string(kCapabilitiesKey) + " in _meta must be an object");
    return;
  }

  if (method == "server/discover") {
    // Answered from what the program knows, without the library: a client
    // probing the era waits for this answer before anything else.
    reply(id, discoverResult());
  } else if (method == "tools/list") {
    // There is one page, so no cursor was ever handed out.
    if (params.contains("cursor")) {
      fail(id, kInvalidParams, "Invalid cursor");
      return;
    }
    replySerialized(id, server.toolsListPerRequest);
  } else {
    json result = toolCallResult(params, server.library);
    result["resultType"] = "complete";
    result["_meta"] = serverMeta();
    reply(id, result);
  }
}

}  // namespace parlino
