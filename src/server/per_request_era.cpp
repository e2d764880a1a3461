#include "server/per_request_era.h"

#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "server/dispatch.h"
#include "server/identity.h"
#include "server/resource_requests.h"
#include "server/response.h"
#include "server/tool_result.h"
#include "version.h"

namespace parlino {

namespace {

using nlohmann::json;

// Keys of _meta under this prefix are the protocol's own.
constexpr std::string_view kProtocolPrefix = "io.modelcontextprotocol/";
constexpr const char* kVersionKey = "io.modelcontextprotocol/protocolVersion";
constexpr const char* kCapabilitiesKey = "io.modelcontextprotocol/clientCapabilities";
constexpr const char* kServerInfoKey = "io.modelcontextprotocol/serverInfo";

// How long a client may keep the discover and tools/list results. Both change
// only with the program, and a client starts a new server process after an
// upgrade anyway.
constexpr int64_t kCacheMilliseconds = 3600000;

// How long a client may keep a listing of the dictations or one read: the
// library changes as the user dictates, so no longer than it takes a person
// to pick a dictation from a menu. Both are the user's own (private).
constexpr int64_t kLibraryCacheMilliseconds = 10000;

// How long a client may keep the result of each resource request; nothing
// for a result that carries no caching hints (a completion).
std::optional<int64_t> cacheMillisecondsOf(std::string_view method) {
  if (method == "resources/templates/list") return kCacheMilliseconds;
  if (method == "resources/list" || method == "resources/read") return kLibraryCacheMilliseconds;
  return std::nullopt;
}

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
          {"capabilities", serverCapabilities()},
          {"instructions", kInstructions},
          {"ttlMs", kCacheMilliseconds},
          {"cacheScope", "public"},
          {"_meta", serverMeta()}};
}

// This era's ids are strings or integers; a number written with a zero
// fraction (2.0) is an integer as JSON Schema reads it, and a client written
// in JavaScript cannot even tell the two apart.
bool isRequestId(const json& id) {
  if (id.is_string() || id.is_number_integer()) return true;
  if (!id.is_number_float()) return false;
  const double value = id.get<double>();
  return std::isfinite(value) && std::trunc(value) == value;
}

}  // namespace

bool claimsPerRequestEra(std::string_view method, const json& params) {
  if (method == "server/discover") return true;
  const auto meta = params.find("_meta");
  if (meta == params.end() || !meta->is_object()) return false;
  for (auto member = meta->begin(); member != meta->end(); ++member) {
    if (std::string_view(member.key()).starts_with(kProtocolPrefix)) return true;
  }
  return false;
}

json perRequestToolsList(const json& tools) {
  return {{"resultType", "complete"},
          {"tools", tools},
          {"ttlMs", kCacheMilliseconds},
          {"cacheScope", "public"},
          {"_meta", serverMeta()}};
}

void handlePerRequest(const json& id, std::string_view method, const json& params, Server& server) {
  // An answer carrying a null, a fraction, a boolean or a structure as its id
  // is one no client can match to its request, so the request is refused as
  // malformed, as one whose id could not be read.
  if (!isRequestId(id)) {
    fail(nullptr, kInvalidRequest, "Invalid Request");
    return;
  }
  // A method this era does not have is unknown whatever else the request
  // holds; initialize and ping belong to the handshake only.
  if (method != "server/discover" && method != "tools/list" && method != "tools/call" &&
      !isResourceMethod(method)) {
    fail(id, kMethodNotFound, "Method not found: " + std::string(method));
    return;
  }
  static const json noMeta = json::object();
  const auto metaMember = params.find("_meta");
  const json& meta = metaMember != params.end() && metaMember->is_object() ? *metaMember : noMeta;
  const auto versionMember = meta.find(kVersionKey);
  if (versionMember == meta.end()) {
    fail(id, kInvalidParams, std::string("Missing ") + kVersionKey + " in _meta");
    return;
  }
  const json& version = *versionMember;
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
  } else if (isResourceMethod(method)) {
    Answer answer = resourceAnswer(method, params, server.library);
    // This revision reports a resource that is not there as invalid params,
    // the URI in data as before; its clients still read the older code.
    if (answer.code == kResourceNotFound) answer.code = kInvalidParams;
    if (answer.code == 0) {
      if (const auto milliseconds = cacheMillisecondsOf(method)) {
        answer.result["ttlMs"] = *milliseconds;
        answer.result["cacheScope"] = "private";
      }
      answer.result["resultType"] = "complete";
      answer.result["_meta"] = serverMeta();
    }
    sendAnswer(id, answer);
  } else {
    json result = toolCallResult(params, server.library, server.zone);
    result["resultType"] = "complete";
    result["_meta"] = serverMeta();
    reply(id, result);
  }
}

}  // namespace parlino
