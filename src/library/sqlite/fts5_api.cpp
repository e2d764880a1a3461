#include "library/sqlite/fts5_api.h"

#include "library/sqlite/sqlite_statements.h"

namespace parlino::sqlite {

fts5_api* fts5Api(Connection& connection) {
  // SQLite hands the pointer out only through a bound pointer of this type.
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection.handle(), statements::fts5Api, -1, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  fts5_api* api = nullptr;
  sqlite3_bind_pointer(statement, sqlite3_bind_parameter_index(statement, ":api"),
                       static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  return api;
}

}  // namespace parlino::sqlite
