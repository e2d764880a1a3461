#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "library/library_handle.h"
#include "tools/time_window.h"

namespace parlino {

// The versions the handshake (initialize) agrees to, newest first.
inline constexpr std::array<std::string_view, 4> supportedProtocols = {"2025-11-25", "2025-06-18",
                                                                       "2025-03-26", "2024-11-05"};

// The handshake's answer to a version it does not know. Not the newest: a
// client that asks for a version of its own gets what it always got.
inline constexpr std::string_view fallbackProtocol = "2025-06-18";

// What the server offers, as both protocol eras announce it: the tools, the
// dictations as resources, and completion of a dictation's id.
nlohmann::json serverCapabilities();

// What answering needs of what the process owns. Made in main from the tool
// catalogue and the library handle, and handed to every message.
struct Server {
  Server(const nlohmann::json& tools, LibraryHandle& libraryHandle, const UserZone& userZone);

  // The tools/list results of the two protocol eras, serialized once: the
  // catalogue never changes.
  std::string toolsList;
  std::string toolsListPerRequest;
  LibraryHandle& library;
  const UserZone& zone;
};

// Answers one message read from the client: exactly one response when it
// carries an "id", silence when it does not. Never throws.
void handle(const nlohmann::json& message, Server& server);

}  // namespace parlino
