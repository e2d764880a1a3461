#pragma once

namespace parlino {

// How the server introduces itself in both protocol eras: in the handshake's
// serverInfo and instructions, and in the per-request era's serverInfo.
inline constexpr const char* kServerName = "parlino";
inline constexpr const char* kServerTitle = "Parlino dictations";
inline constexpr const char* kInstructions =
    "Read-only access to the user's Parlino dictations (what they said by voice, cleaned up). "
    "Search before guessing.";

}  // namespace parlino
