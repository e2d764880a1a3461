#include "library/sqlite/connection.h"

#include "library/mcp_error.h"
#include "library/sqlite/regular_file_vfs.h"
#include "library/sqlite/result_code.h"
#include "text/utf8.h"

namespace parlino::sqlite {

namespace {

// How many virtual machine steps SQLite takes between two looks at the clock:
// a few microseconds of work, so a look costs nothing measurable.
constexpr int kStepsPerLook = 1000;

}  // namespace

int Connection::open(const std::string& uri, int flags, const char* vfs) {
  db_.reset();
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &handle, flags, vfs);
  // Even a failed open may leave a handle that must be closed.
  std::unique_ptr<sqlite3, Closer> owned(handle);
  if (rc != SQLITE_OK) return rc;
  db_ = std::move(owned);
  // Extended codes tell a missing -shm from other failures to open.
  sqlite3_extended_result_codes(db_.get(), 1);
  sqlite3_progress_handler(db_.get(), kStepsPerLook, &Connection::pastDeadline, this);
  return SQLITE_OK;
}

void Connection::setBusyTimeout(std::chrono::milliseconds timeout) {
  sqlite3_busy_timeout(db_.get(), static_cast<int>(timeout.count()));
}

Statement Connection::compile(const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
  Statement statement(*this, raw);
  if (rc != SQLITE_OK) raise(rc);
  return statement;
}

Statement Connection::prepare(const char* sql, std::span<const Value> values) {
  Statement statement = compile(sql);
  statement.rebind(values);
  return statement;
}

Statement Connection::prepare(const char* sql, std::span<const Named> values) {
  Statement statement = compile(sql);
  statement.rebind(values);
  return statement;
}

int Connection::defineAggregate(const char* name, int arguments,
                                void (*step)(sqlite3_context*, int, sqlite3_value**),
                                void (*final)(sqlite3_context*)) {
  return sqlite3_create_function_v2(db_.get(), name, arguments, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                    nullptr, nullptr, step, final, nullptr);
}

int Connection::execute(const char* sql) {
  return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
}

int Connection::execute(const char* sql, std::optional<int64_t>& value) {
  sqlite3_stmt* raw = nullptr;
  const int prepared = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
  const Statement statement(*this, raw);
  if (prepared != SQLITE_OK) return prepared;
  const int rc = sqlite3_step(raw);
  if (rc == SQLITE_ROW) value = sqlite3_column_int64(raw, 0);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Connection::startOperation(const char* tooLong, std::chrono::milliseconds limit) {
  // A refusal from before this operation says nothing about its failures.
  takeRefusedFile();
  deadline_ = std::chrono::steady_clock::now() + limit;
  tooLong_ = tooLong;
}

int Connection::pastDeadline(void* connection) {
  return std::chrono::steady_clock::now() > static_cast<Connection*>(connection)->deadline_ ? 1 : 0;
}

void Connection::raise(int code) const {
  if (primaryCode(code) == SQLITE_INTERRUPT) throw MCPError::library(tooLong_, code);
  if (const auto file = takeRefusedFile()) throw notARegularFile(*file, code);
  throw MCPError::library(sanitizeUtf8(sqlite3_errmsg(db_.get())), code);
}

}  // namespace parlino::sqlite
