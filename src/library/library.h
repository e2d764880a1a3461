#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/mcp_error.h"
#include "library/overview.h"
#include "library/records.h"
#include "library/row_filter.h"
#include "library/schema_facts.h"
#include "library/search/search.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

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
  // `facts`, when given, are what is known of the file's schema: kept when
  // they were read at the schema's version as this connection finds it,
  // replaced otherwise, and filled in as the statements look them up. They
  // must outlive the Library. So must `synonyms`, when given: the words of
  // the same meaning closest matches may read a word as.
  explicit Library(const std::string& path, SearchTuning tuning = {}, SchemaFacts* facts = nullptr,
                   Synonyms* synonyms = nullptr);

  // Fixed in place, as its connection is.
  Library(Library&&) = delete;
  Library& operator=(Library&&) = delete;

  // How long one operation may run before SQLite is told to stop it; far
  // above anything a sound library needs, so only a runaway statement (a
  // view that never ends, a search the fast paths leave to a huge merge)
  // meets it, and the connection stays usable.
  static constexpr std::chrono::milliseconds kTimeLimit{5000};
  // What an operation stopped by that limit says.
  static constexpr const char* kTooLong = "The library took too long to answer; try again.";

  // No value SQLite holds is longer (its limit is below 2^31 bytes); a larger
  // count overflows inside substr() and cuts everything.
  static constexpr int64_t kWholeText = INT32_MAX;

  // Newest first; only finished dictations that have some text, and only those
  // created at or after `since` when it is given. Each text (and raw text) is
  // cut after its first `textBytes` bytes of UTF-8, possibly inside a
  // character, whatever the library's encoding.
  std::vector<Dictation> recent(int64_t limit, std::optional<double> since,
                                int64_t textBytes = kWholeText);

  // As recent, only those `filter` admits.
  std::vector<Dictation> recent(int64_t limit, const RowFilter& filter,
                                int64_t textBytes = kWholeText);

  // As recent with a filter, the rows handed to `take` one at a time, newest
  // first, until it returns false, so that a listing stops reading texts once
  // its answer is full. Returns how many rows came after the last one handed
  // over: counted without reading their texts.
  int64_t recent(int64_t limit, const RowFilter& filter, int64_t textBytes,
                 const std::function<bool(const Dictation&)>& take);

  // Newest first; every word of `text` must match as a prefix, and `filter`
  // must admit the row. Reads no more than the first twelve tokens, as the
  // full-text index's tokenizer cuts them.
  std::vector<Dictation> search(std::string_view text, int64_t limit, const RowFilter& filter = {});

  // As search; when that finds nothing, the closest matches best first
  // (closest_matches), with the words they were ranked by; these too pass
  // `filter`. The first `closestSkipped` of the closest matches are passed
  // over, so that pages of them follow one ranking; an exact answer ignores it.
  SearchResult searchOrClosest(std::string_view text, int64_t limit, const RowFilter& filter = {},
                               int64_t textBytes = kWholeText, int64_t closestSkipped = 0);

  // The figures of an overview of the rows `request` admits (overview.cpp),
  // all read in one transaction; the calendar's `edgesFor` gives its
  // buckets' edges once the first and last rows are known.
  Overview overview(const OverviewRequest& request, const OverviewCalendar& calendar);

  // One dictation by id, in any state: exact upper-cased id first, then an
  // ASCII case-insensitive match.
  std::optional<Dictation> dictation(std::string_view id);

  // The seqs of the dictations `id` names as the row a page of a listing
  // ends at: one whose id is exactly `id`; when none is, those that
  // `dictation`'s rules find, two at most, so that one can be told from
  // several. A guess among ids that differ only in case would make the next
  // page start somewhere else.
  std::vector<int64_t> rowsNamed(std::string_view id);

  // Whether the file was opened immutable: SQLite then trusts that nothing
  // changes it, so whoever keeps the connection must watch the -wal as well.
  bool immutable() const { return immutable_; }

  // The personal dictionary, by term with ASCII letters folded, handed to
  // `take` one entry at a time until it returns false,
  // so that no more than one entry is held whatever the dictionary's size.
  // Returns how many entries came after the last one handed over: counted
  // in the same statement, never read.
  int64_t dictionary(const std::function<bool(const DictionaryEntry&)>& take);

  // The ids of finished dictations with some text (the ones the listings
  // show) that begin with `typed`, as get_dictation finds an id: its ASCII
  // letters in any case, or the whole of it upper-cased. Newest first, at most
  // `limit`; `total` is given whenever finding them counted them all: when
  // they fit the page, or, with the app's index on id, when at most a couple
  // of hundred ids begin so (id_completion.cpp).
  IdMatches idsBeginningWith(std::string_view typed, int64_t limit);

  // Work a call left for when no request waits, done now unless `stop`
  // says one came: the row sizes a ranking wanted (row_sizes.h). Never
  // throws: it only gives the next call a head start, and a call that needs
  // the work does it itself.
  void useIdleTime(const std::function<bool()>& stop);

  // For the library's own readers beside the tools (the search's tests, the
  // check a person runs); every statement through it is read-only.
  sqlite::Connection& connection() { return connection_; }
  Search& searcher() { return search_; }

 private:
  // How many of the created_at index's entries may be read to find where a
  // time window begins and ends; counting them costs a few microseconds each,
  // and past these counts it costs more than it saves. A window that reaches
  // the present is read newest first from its end anyway: a listing's newest
  // rows fill it at once, so it is bounded only when nearly empty; a search
  // that finds nothing in the window reads on to the window's start, so it is
  // bounded when that start is near. A window that ends in the past must be
  // found before anything of it is read: reading the rows after it newest
  // first costs a row where an index entry costs a few bytes. Its seqs are
  // then listed (some 50 ns an entry at 1M), and only its own rows read. A
  // larger window is read newest first like one that reaches the present:
  // among so many rows, some imported late lie near the newest. At 1M, a
  // quarter's window (25,000 rows) listed answers a common word in 2.5 ms
  // where read newest first it took 50; a year's costs half a millisecond
  // more to find too large than it would at 20,000, and more at 50,000.
  static constexpr int64_t kOpenWindowListing = 200;
  static constexpr int64_t kOpenWindowSearch = 2000;
  static constexpr int64_t kClosedWindow = 30000;
  // The overview's count of a match reads every row of the window's seq
  // range whatever it costs to find, so for it a window is bounded where
  // its bounds cost little.
  static constexpr int64_t kOverviewWindow = 20000;

  // Which indexes the library's schema offers, looked up on first use and
  // kept once the lookup succeeded; a lookup that met a lock is tried again
  // on the next use.
  SchemaFacts::Indexes indexes();
  // Whether the library stores its texts in UTF-8, looked up once per file.
  bool storedAsUtf8();

  // The bytes a listing statement cuts each text to, in the library's own
  // encoding, for `textBytes` bytes of UTF-8.
  int64_t listedBytes(int64_t textBytes);
  // The dictation at a listing statement's row, each text cut to its first
  // `textBytes` bytes of UTF-8, whatever the library's encoding.
  Dictation listedDictation(const sqlite::Statement& row, int64_t textBytes);

  // The dictations a statement yields in statements::Column order.
  static std::vector<Dictation> query(sqlite::Statement statement);
  // The rows `seqs`, texts cut to `textBytes`; those in `kept` as the search
  // read them.
  std::vector<Dictation> dictationsBySeq(const std::vector<int64_t>& seqs, int64_t textBytes,
                                         std::vector<FoundRow> kept = {});
  // recent's rows where a filter on the app turns some away.
  int64_t recentOfApp(int64_t limit, const RowFilter& filter, int64_t textBytes,
                      const std::function<bool(const Dictation&)>& take);
  SearchResult find(std::string_view text, int64_t limit, bool closest, const RowFilter& filter,
                    int64_t textBytes, int64_t closestSkipped = 0);
  // The filter with the seqs where its time window begins and ends, and for
  // a window that ends its seqs as well (unless `listed` is false: a caller
  // that reads only the bounds), when the created_at index tells them from
  // fewer than `most` of its entries.
  RowFilter withWindowBounds(const RowFilter& filter, int64_t most, bool listed = true);
  RowFilter withListedWindow(const RowFilter& filter, int64_t most, bool listed);
  static RowFilter withEmptyWindow(const RowFilter& filter);

  // Opens `path` read-only or immutable; SQLite's result code.
  int openWith(const std::string& path, bool immutable);
  // The SQL function the overview's count hands its rows to (overview.cpp).
  static int defineOverviewFunction(sqlite::Connection& connection);
  // The first read of a fresh connection, which is where SQLite finds out
  // whether it can use the write-ahead log; SQLite's extended result code.
  // Sets `version` to the schema's version when the read succeeds.
  int firstRead(std::optional<int64_t>& version);
  // The size of the database as the connection sees it, in bytes: no stored
  // value can be longer.
  int64_t databaseBytes();

  sqlite::Connection connection_;
  bool immutable_ = false;
  // The facts of this connection alone, where nobody keeps them beyond it.
  SchemaFacts ownFacts_;
  SchemaFacts& facts_;
  // Destroyed before the connection it reads through.
  Search search_;
};

// The error for a library that cannot be opened at all: "Could not open the
// Parlino library at PATH."
MCPError openFailure(const std::string& path, int sqliteCode = 0);

}  // namespace parlino
