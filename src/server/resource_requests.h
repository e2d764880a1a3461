#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "library/library_handle.h"

namespace parlino {

// What the server answers a request with: its result, or the JSON-RPC error
// it is refused with.
struct Answer {
  nlohmann::json result;
  int64_t code = 0;  // 0: the result stands
  std::string message;
  nlohmann::json data;  // null: none
};

// The requests for resources and for completion, the same in both protocol
// eras: resources/list, resources/templates/list, resources/read and
// completion/complete.
bool isResourceMethod(std::string_view method);

// Answers one of them (`params` is an object). A request that is malformed
// is refused before the library is opened; a library that cannot be read is
// an internal error with the text a tool would give.
Answer resourceAnswer(std::string_view method, const nlohmann::json& params,
                      LibraryHandle& libraryHandle);

// Sends the answer to the request with this id.
void sendAnswer(const nlohmann::json& id, const Answer& answer);

}  // namespace parlino
