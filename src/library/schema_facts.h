#pragma once

#include <cstdint>
#include <optional>

#include "library/search/search.h"

namespace parlino {

// What the statements need to know of a library's schema, looked up on first
// use: which indexes it offers (the faster statements are chosen only where
// their index exists, since without it they would read more than the plain
// ones) and what the search reads of it. A Library fills them in; its
// LibraryHandle keeps them for the next connection to the same file, so that
// a call made on its own does not look them up again.
struct SchemaFacts {
  struct Indexes {
    bool createdAt = false;
    bool id = false;
  };

  // The schema's version (PRAGMA schema_version) they were read at; it
  // changes with every change to the schema, also one the app has only
  // written to its -wal. Nothing: unknown, and then the facts are not kept.
  std::optional<int64_t> version;
  std::optional<Indexes> indexes;
  // Whether texts are stored in UTF-8 (PRAGMA encoding), so that found rows'
  // texts can be read incrementally as the answer shows them.
  std::optional<bool> utf8;
  SearchSchema search;
};

}  // namespace parlino
