#include "library/library.h"

#include <stdexcept>

#include "library/index_pages.h"
#include "library/statements.h"
#include "library/uri.h"
#include "text/utf8.h"

namespace parlino {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 2000;
// How many virtual machine steps SQLite takes between two looks at the clock:
// a few microseconds of work, so a look costs nothing measurable.
constexpr int kStepsPerLook = 1000;

}  // namespace

Library::~Library() = default;

Library::Library(const std::string& path, SearchTuning tuning) : tuning_(tuning) {
  for (const char* parameters : {"mode=ro", "immutable=1"}) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(uriFor(path, parameters).c_str(), &handle, kOpenFlags, nullptr);
    // Even a failed open may leave a handle that must be closed.
    std::unique_ptr<sqlite3, SqliteCloser> owned(handle);
    if (rc == SQLITE_OK) {
      db_ = std::move(owned);
      sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
      sqlite3_progress_handler(db_.get(), kStepsPerLook, &Library::pastDeadline, this);
      return;
    }
  }
  throw MCPError::library("Could not open the Parlino library at " + path + ".");
}

std::optional<std::string> Library::columnText(sqlite3_stmt* statement, int column) {
  const auto* bytes = sqlite3_column_text(statement, column);
  if (bytes == nullptr) return std::nullopt;
  const auto length = static_cast<size_t>(sqlite3_column_bytes(statement, column));
  return sanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

void Library::raise() {
  if (sqlite3_errcode(db_.get()) == SQLITE_INTERRUPT) throw MCPError::library(tooLong_);
  throw MCPError::library(sanitizeUtf8(sqlite3_errmsg(db_.get())));
}

void Library::startOperation(const char* tooLong) {
  deadline_ = std::chrono::steady_clock::now() + kTimeLimit;
  tooLong_ = tooLong;
}

int Library::pastDeadline(void* library) {
  return std::chrono::steady_clock::now() > static_cast<Library*>(library)->deadline_ ? 1 : 0;
}

Library::Statement Library::prepare(const char* sql, std::span<const Value> values) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (rc != SQLITE_OK) raise();
  rebind(statement, values);
  return statement;
}

void Library::rebind(Statement& statement, std::span<const Value> values) {
  sqlite3_stmt* raw = statement.get();
  sqlite3_reset(raw);
  if (sqlite3_bind_parameter_count(raw) != static_cast<int>(values.size())) {
    throw std::logic_error("a statement was given the wrong number of values");
  }
  int position = 1;
  for (const Value& value : values) {
    int bound;
    if (const auto* integer = std::get_if<int64_t>(&value)) {
      bound = sqlite3_bind_int64(raw, position, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      bound = sqlite3_bind_double(raw, position, *real);
    } else if (const auto* blob = std::get_if<Blob>(&value)) {
      bound = sqlite3_bind_blob64(raw, position, blob->bytes.data(), blob->bytes.size(),
                                  SQLITE_TRANSIENT);
    } else {
      // Bound by byte length, so a NUL inside the text is kept.
      const auto text = std::get<std::string_view>(value);
      bound = sqlite3_bind_text64(raw, position, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8);
    }
    if (bound != SQLITE_OK) raise();
    ++position;
  }
}

bool Library::step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  raise();
}

std::vector<Dictation> Library::query(const char* sql, std::span<const Value> values) {
  using namespace statements;
  const Statement statement = prepare(sql, values);
  sqlite3_stmt* row = statement.get();
  if (sqlite3_column_count(row) != kColumnCount) {
    throw std::logic_error("a dictation statement must yield the six dictation columns");
  }
  std::vector<Dictation> rows;
  while (step(row)) rows.push_back(readDictation(row));
  return rows;
}

Dictation Library::readDictation(sqlite3_stmt* row) {
  using namespace statements;
  return {.id = columnText(row, kId).value_or(""),
          .createdAt = sqlite3_column_double(row, kCreatedAt),
          .text = columnText(row, kText).value_or(""),
          .rawText = columnText(row, kRawText),
          .appName = columnText(row, kAppName),
          .duration = sqlite3_column_double(row, kDuration)};
}

}  // namespace parlino
