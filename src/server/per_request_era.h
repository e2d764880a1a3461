#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace parlino {

struct Server;

// The protocol revision without a handshake: every request names its version
// and the client's capabilities in params._meta and is answered on its own.
inline constexpr std::string_view perRequestProtocol = "2026-07-28";

// True when the request belongs to this era: it is server/discover, which
// only this era has, or its params._meta holds a key of the protocol's own
// ("io.modelcontextprotocol/..."), which only this era's clients send. A
// version that is then missing, malformed or not served is this era's error
// to report, not a handshake-era request.
bool claimsPerRequestEra(std::string_view method, const nlohmann::json& params);

// The tools/list result of this era for the catalogue `tools`.
nlohmann::json perRequestToolsList(const nlohmann::json& tools);

// Answers one request of this era; `params` is an object.
void handlePerRequest(const nlohmann::json& id, std::string_view method,
                      const nlohmann::json& params, Server& server);

}  // namespace parlino
