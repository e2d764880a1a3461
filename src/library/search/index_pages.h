#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/sqlite/connection.h"

namespace parlino {

// The first string past every string that begins with `prefix`, for a range
// of index keys or terms; empty when there is none (every byte 0xFF).
std::string pastPrefix(std::string prefix);

// Rows of one term whose entries fill an index page, about.
inline constexpr double kRowsAPage = 500;

// How many pages of the full-text index a token's entries fill: the cost
// FTS5 pays to read them, known from two seeks per segment without reading
// a single entry. The statements and the list of segments are kept while no
// other connection commits. It reads FTS5's own %_idx table, whose layout is
// FTS5's affair: where that read fails, the estimate is unknown and the
// search runs the plain statement, which needs none.
class IndexPages {
 public:
  explicit IndexPages(sqlite::Connection& connection) : connection_(connection) {}

  // Pages holding the keys that start with `token` (`prefix`), or the one
  // key `token`; nothing when the index's layout could not be read. Only
  // the time limit is thrown.
  std::optional<double> pages(const std::string& token, bool prefix);

 private:
  void refresh();
  double count(const std::string& token, bool prefix);
  int64_t page(sqlite::Statement& statement, int64_t segment, const std::string& key,
               int64_t otherwise);

  sqlite::Connection& connection_;
  sqlite::Statement version_;
  sqlite::Statement before_;
  sqlite::Statement from_;
  int64_t dataVersion_ = -1;
  std::vector<std::pair<int64_t, int64_t>> segments_;  // id and last page
};

}  // namespace parlino
