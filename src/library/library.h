#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/diagnosis.h"
#include "library/mcp_error.h"
#include "library/records.h"

namespace parlino {

// The read-only handle on the dictation app's library.sqlite. The server only
// ever runs fixed SELECT statements through it; every caller-supplied value is
// a bound parameter. The connection lives exactly as long as the Library.
class Library {
 public:
  // Opens the file read-only (falling back to an immutable open), or throws
  // MCPError::library naming the path.
  explicit Library(const std::string& path);

  // Fixed in place: SQLite's progress handler holds the Library's address.
  Library(Library&&) = delete;
  Library& operator=(Library&&) = delete;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // How long one operation may run before SQLite is told to stop it; far
  // above anything a sound library needs, so only a runaway statement (a
  // view that never ends, a search the fast paths leave to a huge merge)
  // meets it, and the connection stays usable.
  static constexpr std::chrono::milliseconds kTimeLimit{5000};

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

  // The same entries, handed to `take` one at a time until it returns false,
  // so that no more than one entry is held whatever the dictionary's size.
  // Returns how many entries came after the last one handed over: counted
  // in the same statement, never read.
  int64_t dictionary(const std::function<bool(const DictionaryEntry&)>& take);

  // Reads what a person checking the library wants to know and runs each
  // operation the tools use once; never throws for the library's sake.
  Diagnosis diagnose();

 private:
  struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close(db); }
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
  using Value = std::variant<int64_t, double, std::string_view>;

  // Prepares `sql` and binds `values` to its placeholders in order; the
  // number of values must be the number of placeholders.
  Statement prepare(const char* sql, std::span<const Value> values = {});
  // Steps once; true for a row, false at the end. Any other outcome (a lock
  // that outlasted the busy timeout, a corrupt page) throws MCPError::library.
  bool step(sqlite3_stmt* statement);
  // Throws MCPError::library with SQLite's message, or with the operation's
  // own words when the time limit stopped the statement.
  [[noreturn]] void raise();
  // Starts the clock for one operation; `tooLong` is what the client is told
  // if the operation runs past kTimeLimit.
  void startOperation(const char* tooLong);
  static int pastDeadline(void* library);
  std::vector<Dictation> query(const char* sql, std::span<const Value> values);
  std::vector<Dictation> query(const char* sql, std::initializer_list<Value> values) {
    return query(sql, std::span<const Value>(values.begin(), values.size()));
  }

  // Which indexes the library's schema offers; the faster statements are
  // chosen only where their index exists, since without it they would read
  // more than the plain ones.
  struct Indexes {
    bool createdAt = false;
    bool id = false;
  };
  // Reads a text column by its byte length (so an embedded NUL does not cut
  // it), decoding ill-formed UTF-8 leniently; NULL gives nothing.
  static std::optional<std::string> columnText(sqlite3_stmt* statement, int column);

  // Looked up on first use and kept once the lookup succeeded; a lookup that
  // met a lock is tried again on the next use.
  Indexes indexes();

  std::unique_ptr<sqlite3, SqliteCloser> db_;
  std::optional<Indexes> indexes_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  const char* tooLong_ = "";
};

}  // namespace parlino
