#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "library/library.h"

// Which way a search reaches its rows; both must give the same rows.
enum class SearchPath {
  kChosen,  // what the library's search does
  kPlain,   // the plain statement on the same words
};

// The seq of each row an exact search for `text` gives, by the given path,
// of those `filter` admits (taken as it is: no window start is added).
std::vector<int64_t> searchSeqs(parlino::Library& library, std::string_view text, int64_t limit,
                                SearchPath path, const parlino::RowFilter& filter = {});
