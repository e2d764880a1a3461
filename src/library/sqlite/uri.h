#pragma once

#include <string>
#include <string_view>

namespace parlino {

// The SQLite URI that opens `path` with `parameters` ("mode=ro",
// "immutable=1"), with the characters that URIs treat specially escaped so
// that no part of the path can become a parameter or a fragment.
std::string uriFor(std::string_view path, std::string_view parameters);

}  // namespace parlino
