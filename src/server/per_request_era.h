#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace parlino {

struct Server;

// The protocol revision without a handshake: every request names its version
// and the client's capabilities in params._meta and is answered on its own.
inline constexpr std::string_view perRequestProtocol = "2026-07-28";

// True when the request's params._meta names a protocol version at all,
// whatever its value: the request then belongs to this era, and a version
// that is missing its partner or not served is this era's error to report.
bool claimsPerRequestEra(const nlohmann::json& params);

// The tools/list result of this era for the catalogue `tools`.
nlohmann::json perRequestToolsList(const nlohmann::json& tools);

// Answers one request of this era; `params` is an object holding _meta.
void handlePerRequest(const nlohmann::json& id, std::string_view method,
                      const nlohmann::json& params, Server& server);

}  // namespace parlino
