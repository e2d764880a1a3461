#include "library/library.h"

#include "library/utf8.h"

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 2000;

}  // namespace

std::optional<std::string> Library::columnText(sqlite3_stmt* statement, int column) {
  const auto* bytes = sqlite3_column_text(statement, column);
  if (bytes == nullptr) return std::nullopt;
  const auto length = static_cast<size_t>(sqlite3_column_bytes(statement, column));
  return sanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

std::string Library::uriFor(std::string_view path, std::string_view parameters) {
  // A path starting with "//" would otherwise be read as an authority.
  std::string uri = path.starts_with("//") ? "file://" : "file:";
  for (const char c : path) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3F";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  uri += '?';
  uri += parameters;
  return uri;
}

Library::Library(const std::string& path) {
  for (const char* parameters : {"mode=ro", "immutable=1"}) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(uriFor(path, parameters).c_str(), &handle, kOpenFlags, nullptr);
    // Even a failed open may leave a handle that must be closed.
    std::unique_ptr<sqlite3, SqliteCloser> owned(handle);
    if (rc == SQLITE_OK) {
      db_ = std::move(owned);
      sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
      return;
    }
  }
  throw MCPError::library("Could not open the Parlino library at " + path + ".");
}

Library::Statement Library::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw MCPError::library(sanitizeUtf8(sqlite3_errmsg(db_.get())));
  }
  return Statement(statement);
}

bool Library::step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw MCPError::library(sanitizeUtf8(sqlite3_errmsg(db_.get())));
}

std::vector<Library::Dictation> Library::query(const char* sql, std::span<const Value> values) {
  const Statement statement = prepare(sql);
  int position = 1;
  for (const Value& value : values) {
    if (const auto* integer = std::get_if<int64_t>(&value)) {
      sqlite3_bind_int64(statement.get(), position, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
      sqlite3_bind_double(statement.get(), position, *real);
    } else {
      const auto text = std::get<std::string_view>(value);
      sqlite3_bind_text64(statement.get(), position, text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
    }
    ++position;
  }

  std::vector<Dictation> rows;
  while (step(statement.get())) {
    Dictation& row = rows.emplace_back();
    row.id = columnText(statement.get(), 0).value_or("");
    row.createdAt = sqlite3_column_double(statement.get(), 1);
    row.text = columnText(statement.get(), 2).value_or("");
    row.rawText = columnText(statement.get(), 3);
    row.appName = columnText(statement.get(), 4);
    row.duration = sqlite3_column_double(statement.get(), 5);
  }
  return rows;
}
