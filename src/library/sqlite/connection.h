#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "library/sqlite/statement.h"

namespace parlino::sqlite {

// The one owner of an SQLite connection: every statement of the library is
// prepared and run through it, and every failure leaves it as an MCPError
// that keeps SQLite's result code beside the message.
class Connection {
 public:
  Connection() = default;
  ~Connection() = default;
  // Fixed in place: SQLite's progress handler holds the connection's address.
  Connection(Connection&&) = delete;
  Connection& operator=(Connection&&) = delete;

  // Opens `uri` (a file: URI) with `flags` through the VFS named `vfs` (the
  // default one when null); SQLite's result code. On any other code than
  // SQLITE_OK the connection stays closed.
  int open(const std::string& uri, int flags, const char* vfs = nullptr);
  void close() { db_.reset(); }
  bool isOpen() const { return db_ != nullptr; }

  // For SQLite's own extension interfaces (fts5_api), which need the handle.
  sqlite3* handle() const { return db_.get(); }

  void setBusyTimeout(std::chrono::milliseconds timeout);

  Statement prepare(const char* sql, std::span<const Value> values = {});
  Statement prepare(const char* sql, std::span<const Named> values);

  // Runs `sql`, which yields no rows; SQLite's result code, never a throw.
  int execute(const char* sql);
  // Makes `step` and `final` the SQL aggregate `name` of `arguments`
  // arguments on this connection, for its own statements alone: never from
  // the schema (a view, a trigger), which a library file could fill with
  // calls to it.
  int defineAggregate(const char* name, int arguments,
                      void (*step)(sqlite3_context*, int, sqlite3_value**),
                      void (*final)(sqlite3_context*));

  // Runs `sql` and sets `value` to the first column of its first row, when
  // it has one; SQLite's result code, never a throw.
  int execute(const char* sql, std::optional<int64_t>& value);

  // Starts the clock for one operation: past `limit`, SQLite is told to stop
  // and the failure says `tooLong`, a text that outlives the operation.
  void startOperation(const char* tooLong, std::chrono::milliseconds limit);

  // Throws MCPError::library for `code`, with SQLite's message and code, or
  // with the operation's own words when the time limit stopped it, or naming
  // the file that was refused for not being a regular file.
  [[noreturn]] void raise(int code) const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
  };
  static int pastDeadline(void* connection);
  Statement compile(const char* sql);

  std::unique_ptr<sqlite3, Closer> db_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  const char* tooLong_ = "";
};

}  // namespace parlino::sqlite
