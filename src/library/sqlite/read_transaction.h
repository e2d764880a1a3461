#pragma once

#include "library/sqlite/connection.h"
#include "library/sqlite/sqlite_statements.h"

namespace parlino::sqlite {

// One read transaction around several statements, so that all of them see
// the library as it was when the first began; a writer committing in between
// changes nothing halfway. Where it cannot begin (one is open already), the
// statements run as they would without it.
class ReadTransaction {
 public:
  explicit ReadTransaction(Connection& connection) : connection_(connection) {
    open_ = connection.execute(statements::begin) == SQLITE_OK;
  }
  ~ReadTransaction() {
    if (open_) connection_.execute(statements::commit);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Connection& connection_;
  bool open_ = false;
};

}  // namespace parlino::sqlite
