#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "library/library_handle.h"

namespace parlino {

// Newest first; the first is also the answer to a version the server does not know.
inline constexpr std::array<std::string_view, 3> supportedProtocols = {"2025-06-18", "2025-03-26",
                                                                       "2024-11-05"};

// What answering needs of what the process owns. Made in main from the tool
// catalogue and the library handle, and handed to every message.
struct Server {
  Server(const nlohmann::json& tools, LibraryHandle& libraryHandle);

  // The tools/list result, serialized once: the catalogue never changes.
  std::string toolsList;
  LibraryHandle& library;
};

// Answers one message read from the client: exactly one response when it
// carries an "id", silence when it does not. Never throws.
void handle(const nlohmann::json& message, Server& server);

}  // namespace parlino
