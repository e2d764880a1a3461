#include "library/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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

// What SQLite answers when a read-only connection cannot use the write-ahead
// log: it may not create the -shm file (a read-only result), or may not open
// the one there is (cannot open).
bool cannotUseWal(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
}

// The header's read and write versions (bytes 18 and 19) are 2 in
// write-ahead-log mode; only then can an immutable open stand in.
bool inWalMode(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char header[20];
  const bool wal =
      pread(fd, header, sizeof header, 0) == sizeof header && header[18] == 2 && header[19] == 2;
  ::close(fd);
  return wal;
}

// An immutable open reads the database file alone, so it is only right when
// the -wal beside it holds nothing: missing or empty. Anything that cannot be
// looked at counts as changes.
bool walMayHoldChanges(const std::string& path) {
  struct stat info {};
  if (stat((path + "-wal").c_str(), &info) != 0) return errno != ENOENT;
  return info.st_size > 0;
}

MCPError walUnreadable(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string folder = file.parent_path().string();
  return MCPError::library("Could not read the Parlino library at " + path +
                           ": the app has changes in progress, and reading them needs " +
                           file.filename().string() + "-shm in " + folder +
                           ", which this server may not create or open. Run the server as the "
                           "user who runs the app, or let it write to " +
                           folder + ".");
}

}  // namespace

MCPError openFailure(const std::string& path) {
  return MCPError::library("Could not open the Parlino library at " + path + ".");
}

Library::~Library() = default;

Library::Library(const std::string& path, SearchTuning tuning) : tuning_(tuning) {
  if (!openWith(path, false)) throw openFailure(path);
  // SQLite opens lazily: whether the write-ahead log can be used shows only
  // at the first read, so that read is made here, where the connection can
  // still be exchanged.
  if (!cannotUseWal(firstRead()) || !inWalMode(path)) return;
  if (walMayHoldChanges(path)) throw walUnreadable(path);
  db_.reset();
  if (!openWith(path, true)) throw openFailure(path);
}

bool Library::openWith(const std::string& path, bool immutable) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(uriFor(path, immutable ? "immutable=1" : "mode=ro").c_str(),
                                 &handle, kOpenFlags, nullptr);
  // Even a failed open may leave a handle that must be closed.
  std::unique_ptr<sqlite3, SqliteCloser> owned(handle);
  if (rc != SQLITE_OK) return false;
  db_ = std::move(owned);
  immutable_ = immutable;
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  sqlite3_progress_handler(db_.get(), kStepsPerLook, &Library::pastDeadline, this);
  return true;
}

int Library::firstRead() {
  // Not a moment's wait for a lock here: the first query waits for it instead.
  sqlite3_busy_timeout(db_.get(), 0);
  const int rc = sqlite3_exec(db_.get(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
  return rc;
}

int64_t Library::databaseBytes() {
  const Statement statement =
      prepare("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
  return step(statement.get()) ? sqlite3_column_int64(statement.get(), 0) : 0;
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
      // Bound by byte length, so a NUL inside the text is kept, and where it
      // lies: an id can be megabytes long, and a statement binds it several
      // times.
      const auto text = std::get<std::string_view>(value);
      bound =
          sqlite3_bind_text64(raw, position, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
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
