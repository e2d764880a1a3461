#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/library.h"

namespace parlino {

// How many pages of the full-text index a token's entries fill: the cost
// FTS5 pays to read them, known from two seeks per segment without reading
// a single entry. The statements and the list of segments are kept while no
// other connection commits.
class IndexPages {
 public:
  explicit IndexPages(Library& library) : library_(library) {}

  // Pages holding the keys that start with `token` (`prefix`), or the one
  // key `token`.
  double pages(const std::string& token, bool prefix);

 private:
  void refresh();
  int64_t page(Library::Statement& statement, int64_t segment, const std::string& key,
               int64_t otherwise);

  Library& library_;
  Library::Statement version_;
  Library::Statement before_;
  Library::Statement from_;
  int64_t dataVersion_ = -1;
  std::vector<std::pair<int64_t, int64_t>> segments_;  // id and last page
};

}  // namespace parlino
