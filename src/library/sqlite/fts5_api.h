#pragma once

#include <sqlite3.h>

#include "library/sqlite/connection.h"

namespace parlino::sqlite {

// The connection's FTS5 interface, through which its tokenizers are made;
// nothing when this SQLite has no FTS5. It lives as long as the connection.
fts5_api* fts5Api(Connection& connection);

}  // namespace parlino::sqlite
