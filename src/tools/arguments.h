#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace parlino {

// Reads an integer argument and brings it into 1...max: fractions are cut
// toward zero, numbers beyond 64 bits give the nearer bound, and anything that
// is not a number (or is missing) gives `fallback`, which is bounded too.
int64_t intArgument(const nlohmann::json& arguments, std::string_view key, int64_t fallback,
                    int64_t max);

// A JSON number with a whole value that fits 64 bits (7 and 7.0 alike);
// nothing for fractions, other types or a missing key.
std::optional<int64_t> wholeNumberArgument(const nlohmann::json& arguments, std::string_view key);

// A JSON string argument as sent; nothing for other types or a missing key.
std::optional<std::string> stringArgument(const nlohmann::json& arguments, std::string_view key);

// An optional argument that, when sent, must be a string with more than white
// space in it: its value as sent, nothing when it is missing or null (as some
// clients send an argument they leave unset); anything else
// throws MCPError::invalidParams with `complaint`.
std::optional<std::string> namingArgument(const nlohmann::json& arguments, std::string_view key,
                                          const char* complaint);

}  // namespace parlino
