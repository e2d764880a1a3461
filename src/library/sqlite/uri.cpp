#include "library/sqlite/uri.h"

namespace parlino {

std::string uriFor(std::string_view path, std::string_view parameters) {
  // A path starting with "//" would otherwise be read as an authority.
  std::string uri = path.starts_with("//") ? "file://" : "file:";
  for (const char c : path) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3F";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  uri += '?';
  uri += parameters;
  return uri;
}

}  // namespace parlino
