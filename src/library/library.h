#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/mcp_error.h"

// The read-only handle on the dictation app's library.sqlite. The server only
// ever runs fixed SELECT statements through it; every caller-supplied value is
// a bound parameter.
class Library {
 public:
  struct Dictation {
    std::string id;
    double createdAt = 0;  // seconds since 1970-01-01T00:00:00Z
    std::string text;
    std::optional<std::string> rawText;
    std::optional<std::string> appName;
    double duration = 0;
  };

  struct DictionaryEntry {
    std::string term;
    std::optional<std::string> replacement;
  };

  // Opens the file read-only (falling back to an immutable open), or throws
  // MCPError::library naming the path.
  explicit Library(const std::string& path);

  Library(Library&&) noexcept = default;
  Library& operator=(Library&&) noexcept = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Newest first; only finished dictations that have some text, and only those
  // created at or after `since` when it is given.
  std::vector<Dictation> recent(int64_t limit, std::optional<double> since);

  // Newest first; every word of `text` must match as a prefix.
  std::vector<Dictation> search(std::string_view text, int64_t limit);

  // One dictation by id, in any state: exact upper-cased id first, then an
  // ASCII case-insensitive match.
  std::optional<Dictation> dictation(std::string_view id);

  // The personal dictionary, by term with ASCII letters folded.
  std::vector<DictionaryEntry> dictionary();

  // Turns search words into an FTS5 expression of at most 12 quoted prefix
  // terms joined by AND; empty when the text holds no word.
  static std::string ftsQuery(std::string_view text);

  // The SQLite URI that opens `path` read-only (mode "ro") or as an immutable
  // file, with the characters that URIs treat specially escaped.
  static std::string uriFor(std::string_view path, std::string_view parameters);

 private:
  struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
  using Value = std::variant<int64_t, double, std::string_view>;

  Statement prepare(const char* sql);
  // Steps once; true for a row, false at the end. Any other outcome (a lock
  // that outlasted the busy timeout, a corrupt page) throws MCPError::library.
  bool step(sqlite3_stmt* statement);
  std::vector<Dictation> query(const char* sql, std::span<const Value> values);
  std::vector<Dictation> query(const char* sql, std::initializer_list<Value> values) {
    return query(sql, std::span<const Value>(values.begin(), values.size()));
  }
  // Reads a text column by its byte length (so an embedded NUL does not cut
  // it), decoding ill-formed UTF-8 leniently; NULL gives nothing.
  static std::optional<std::string> columnText(sqlite3_stmt* statement, int column);

  // Which indexes the library's schema offers; the faster statements are
  // chosen only where their index exists, since without it they would read
  // more than the plain ones.
  struct Indexes {
    bool createdAt = false;
    bool id = false;
  };
  // Looked up on first use and kept; a lookup that meets a lock is retried
  // on the next use.
  const Indexes& indexes();

  std::unique_ptr<sqlite3, SqliteCloser> db_;
  std::optional<Indexes> indexes_;
};
