#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "version.h"

inline constexpr std::string_view serverVersion = PARLINO_VERSION;

// Newest first; the first is also the answer to a version the server does not know.
inline constexpr std::array<std::string_view, 3> supportedProtocols = {"2025-06-18", "2025-03-26",
                                                                       "2024-11-05"};

// Answers one message read from the client: exactly one response when it
// carries an "id", silence when it does not. Never throws.
void handle(const nlohmann::json& message);
