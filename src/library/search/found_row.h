#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace parlino {

// A found row as the search read it: what an answer shows of it but its
// texts, and what typeof() says of those. A row of megabytes is read to its
// end for its status and its app, and the answer takes what lies there from
// this rather than read the row to its end again; its texts are read only as
// far as the answer shows them.
struct FoundRow {
  int64_t seq = 0;
  std::string id;
  double createdAt = 0;
  std::optional<std::string> appName;
  double duration = 0;
  std::string finalType;
  std::string rawType;
};

}  // namespace parlino
