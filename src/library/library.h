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
#include "library/fts_tokenizer.h"
#include "library/mcp_error.h"
#include "library/records.h"
#include "library/search_tuning.h"

namespace parlino {

class IndexPages;

// The read-only handle on the dictation app's library.sqlite. The server only
// ever runs fixed SELECT statements through it; every caller-supplied value is
// a bound parameter. The connection lives exactly as long as the Library.
class Library {
 public:
  // Opens the file read-only, or throws MCPError::library naming the path. A
  // library in write-ahead-log mode whose folder the server may not write
  // (so SQLite cannot make its -shm file) is opened immutable instead, as long
  // as no writer has changes pending in its -wal; with pending changes the
  // error says why the library cannot be read. `tuning` sets the work budgets
  // of the fast search (tests make them small to reach every branch).
  explicit Library(const std::string& path, SearchTuning tuning = {});
  ~Library();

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

  // Newest first; every word of `text` must match as a prefix. Reads no
  // more than the first twelve tokens, as the full-text index's tokenizer
  // cuts them.
  std::vector<Dictation> search(std::string_view text, int64_t limit);

  // As search; when that finds nothing and two or more words occur in some
  // dictation, the newest dictations that hold the most telling of them,
  // with the words kept and the words left out.
  SearchResult searchOrClosest(std::string_view text, int64_t limit);

  // Which way a search reaches its rows; both give the same rows.
  enum class SearchPath {
    kChosen,  // what search() does
    kPlain,   // the plain statement on the same words
  };
  // The seq of each row search() would give, by the given path.
  std::vector<int64_t> searchSeqs(std::string_view text, int64_t limit, SearchPath path);

  // One dictation by id, in any state: exact upper-cased id first, then an
  // ASCII case-insensitive match.
  std::optional<Dictation> dictation(std::string_view id);

  // Whether the file was opened immutable: SQLite then trusts that nothing
  // changes it, so whoever keeps the connection must watch the -wal as well.
  bool immutable() const { return immutable_; }

  // The personal dictionary, by term with ASCII letters folded, handed to
  // `take` one entry at a time until it returns false,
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
  struct Blob {
    std::string_view bytes;
  };
  using Value = std::variant<int64_t, double, std::string_view, Blob>;
  friend class FastSearch;
  friend class IndexPages;

  // Prepares `sql` and binds `values` to its placeholders in order; the
  // number of values must be the number of placeholders. Text is bound where
  // it lies, so it must outlive the statement.
  Statement prepare(const char* sql, std::span<const Value> values = {});
  // Resets a prepared statement and binds `values` in place of the old ones.
  void rebind(Statement& statement, std::span<const Value> values);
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
  // The dictation at the statement's row, read by statements::Column.
  static Dictation readDictation(sqlite3_stmt* row);

  // The full-text table's tokenizer, made as the table declares it, when the
  // fast search understands the declaration; looked up once.
  const FtsTokenizer* searchTokenizer();
  std::vector<Dictation> dictationsBySeq(const std::vector<int64_t>& seqs);
  IndexPages& indexPages();
  SearchResult find(std::string_view text, int64_t limit, bool closest);

  // Looked up on first use and kept once the lookup succeeded; a lookup that
  // met a lock is tried again on the next use.
  Indexes indexes();

  // Opens `path` read-only or immutable; false when SQLite cannot.
  bool openWith(const std::string& path, bool immutable);
  // The first read of a fresh connection, which is where SQLite finds out
  // whether it can use the write-ahead log; SQLite's extended result code.
  int firstRead();
  // The size of the database as the connection sees it, in bytes: no stored
  // value can be longer.
  int64_t databaseBytes();

  std::unique_ptr<sqlite3, SqliteCloser> db_;
  bool immutable_ = false;
  std::optional<Indexes> indexes_;
  SearchTuning tuning_;
  // Destroyed before the connection it came from.
  std::optional<std::optional<FtsTokenizer>> tokenizer_;
  std::unique_ptr<IndexPages> indexPages_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  const char* tooLong_ = "";
};

// The error for a library that cannot be opened at all: "Could not open the
// Parlino library at PATH."
MCPError openFailure(const std::string& path);

}  // namespace parlino
