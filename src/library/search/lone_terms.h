#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "library/sqlite/connection.h"

namespace parlino {

// Whether a token begins no term of the index but itself, so that a match of
// it as a prefix ("send"*) may read it whole ("send"), with the same rows:
// FTS5 gathers every entry of a prefix's terms into memory before it gives
// a row, even of one term alone, but streams a whole term's, skipping past
// the rows the other words of a match rule out. The vocabulary's first term
// past the token tells; the seek walks the token's own pages on its way,
// which a match that reads them all reads again from SQLite's cache.
class LoneTerms {
 public:
  explicit LoneTerms(sqlite::Connection& connection) : connection_(connection) {}

  // False also where the vocabulary cannot be read. Locks and the time limit
  // still end the search.
  bool alone(const std::string& token);

 private:
  sqlite::Connection& connection_;
  std::optional<sqlite::Statement> first_;  // made when first asked
  bool unreadable_ = false;
  // Each token is looked up once: a search may match it in several statements.
  std::unordered_map<std::string, bool> known_;
};

}  // namespace parlino
