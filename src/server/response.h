#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace parlino {

// Writes one message to standard output as compact JSON and one line feed,
// straight to the descriptor. A message that cannot be serialized is dropped.
void send(const nlohmann::json& message);

// The JSON-RPC success and error envelopes.
void reply(const nlohmann::json& id, const nlohmann::json& result);
// The success envelope around a result already serialized, for answers that
// never change.
void replySerialized(const nlohmann::json& id, std::string_view result);
void fail(const nlohmann::json& id, int64_t code, std::string_view message);
void fail(const nlohmann::json& id, int64_t code, std::string_view message,
          const nlohmann::json& data);

// Writes "parlino-mcp: {message}" and a line feed to standard error.
void log(std::string_view message);

// Writes text to standard output as it stands; false when not all of it
// could be written.
bool print(std::string_view text);

// Compact UTF-8 JSON with plain slashes; throws for a value that cannot be
// written (text that is not UTF-8).
std::string serialize(const nlohmann::json& message);

inline constexpr int64_t kParseError = -32700;
inline constexpr int64_t kInvalidRequest = -32600;
inline constexpr int64_t kMethodNotFound = -32601;
inline constexpr int64_t kInvalidParams = -32602;
inline constexpr int64_t kInternalError = -32603;
// A resource the request names that the library does not hold, as the
// handshake era reports it (the 2026-07-28 era uses kInvalidParams).
inline constexpr int64_t kResourceNotFound = -32002;
inline constexpr int64_t kUnsupportedProtocolVersion = -32022;

}  // namespace parlino
