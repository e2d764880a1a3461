#include "library/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "library/listed_texts.h"
#include "library/search/filtered_rows.h"
#include "library/search/index_pages.h"
#include "library/search/row_sizes.h"
#include "library/search/search_statements.h"
#include "library/sqlite/read_transaction.h"
#include "library/sqlite/regular_file_vfs.h"
#include "library/sqlite/result_code.h"
#include "library/sqlite/uri.h"
#include "library/sqlite/value_bytes.h"
#include "library/statements.h"
#include "text/case_mapping.h"
#include "text/utf8.h"

namespace parlino {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr std::chrono::milliseconds kBusyTimeout{2000};

constexpr const char* kSearchTooLong = "The search took too long; try fewer or longer words.";

// Bytes. The app's ids are a few dozen; an id past this is looked up with
// care for memory rather than speed.
constexpr size_t kLongId = 4096;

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

MCPError walUnreadable(const std::string& path, int sqliteCode) {
  const std::filesystem::path file(path);
  const std::string folder = file.parent_path().string();
  return MCPError::library("Could not read the Parlino library at " + path +
                               ": the app has changes in progress, and reading them needs " +
                               file.filename().string() + "-shm in " + folder +
                               ", which this server may not create or open. Run the server as the "
                               "user who runs the app, or let it write to " +
                               folder + ".",
                           sqliteCode);
}

}  // namespace

MCPError openFailure(const std::string& path, int sqliteCode) {
  return MCPError::library("Could not open the Parlino library at " + path + ".", sqliteCode);
}

Library::Library(const std::string& path, SearchTuning tuning, SchemaFacts* facts,
                 Synonyms* synonyms)
    : facts_(facts != nullptr ? *facts : ownFacts_),
      search_(connection_, tuning, facts_.search, synonyms) {
  sqlite::takeRefusedFile();
  if (const int rc = openWith(path, false); rc != SQLITE_OK) {
    // The library itself refused is the same as no library there.
    sqlite::takeRefusedFile();
    throw openFailure(path, rc);
  }
  // SQLite opens lazily: whether the write-ahead log can be used shows only
  // at the first read, so that read is made here, where the connection can
  // still be exchanged.
  std::optional<int64_t> version;
  int read = firstRead(version);
  // A -wal, -shm or -journal that is no regular file is no reason to read the
  // library some other way.
  if (const auto file = sqlite::takeRefusedFile()) throw sqlite::notARegularFile(*file, read);
  if (sqlite::cannotUseWal(read) && inWalMode(path)) {
    if (walMayHoldChanges(path)) throw walUnreadable(path, read);
    connection_.close();
    if (const int rc = openWith(path, true); rc != SQLITE_OK) throw openFailure(path, rc);
    firstRead(version);
  }
  // What was known of another state of the schema, or of one whose version
  // could not be read, is no guide to this one.
  if (!version || facts_.version != version) {
    facts_ = SchemaFacts{};
    facts_.version = version;
  }
}

int Library::openWith(const std::string& path, bool immutable) {
  const int rc = connection_.open(uriFor(path, immutable ? "immutable=1" : "mode=ro"), kOpenFlags,
                                  sqlite::regularFileVfs());
  if (rc != SQLITE_OK) return rc;
  immutable_ = immutable;
  connection_.setBusyTimeout(kBusyTimeout);
  // The SQL functions of ours that the statements call: the overview's
  // count and the pass over every row's size run inside SQLite.
  const int defined = defineOverviewFunction(connection_);
  return defined != SQLITE_OK ? defined : defineRowSizesFunction(connection_);
}

int Library::firstRead(std::optional<int64_t>& version) {
  // Not a moment's wait for a lock here: the first query waits for it instead.
  connection_.setBusyTimeout(std::chrono::milliseconds{0});
  version.reset();
  const int rc = connection_.execute(statements::schemaVersion, version);
  connection_.setBusyTimeout(kBusyTimeout);
  return rc;
}

int64_t Library::databaseBytes() {
  sqlite::Statement statement = connection_.prepare(statements::databaseBytes);
  return statement.step() ? statement.integer(statements::databaseBytesRow::kBytes) : 0;
}

namespace {

// The folded lookups' parameters: each range's bounds by name, then the id.
std::array<sqlite::Named, 2 * statements::kFoldedRanges + 1> foldedBindings(
    const std::array<std::string, 2 * statements::kFoldedRanges>& bounds, std::string_view id) {
  std::array<sqlite::Named, 2 * statements::kFoldedRanges + 1> named{};
  for (size_t i = 0; i < bounds.size(); ++i) {
    named[i] = {statements::kFoldedBoundNames[i], std::string_view(bounds[i])};
  }
  named.back() = {":id", id};
  return named;
}

// The dictation at the statement's row, read by statements::dictationRow.
Dictation readDictation(const sqlite::Statement& row) {
  using namespace statements::dictationRow;
  return {.id = row.text(kId).value_or(""),
          .createdAt = row.real(kCreatedAt),
          .text = row.text(kText).value_or(""),
          .rawText = row.text(kRawText),
          .appName = row.text(kAppName),
          .duration = row.real(kDuration),
          .seq = row.integer(kSeq)};
}

// In UTF-16 a character takes at most twice the bytes it takes in UTF-8 (an
// ASCII letter two for one, any other no more than one for one), so twice
// the bytes, and two more for a pair of surrogates cut in half, hold at
// least that many bytes of UTF-8 once SQLite converts them.
int64_t utf16BytesFor(int64_t utf8Bytes) {
  return utf8Bytes >= (Library::kWholeText - 2) / 2 ? Library::kWholeText : 2 * utf8Bytes + 2;
}

// `text` cut after its first `bytes` bytes as the listing statements cut a
// UTF-8 library's: a character cut in two reads as the lenient decoding of
// every text reads it.
void cutUtf8(std::string& text, int64_t bytes) {
  if (static_cast<int64_t>(text.size()) <= bytes) return;
  text.resize(static_cast<size_t>(bytes));
  makeWellFormedUtf8(text);
}

}  // namespace

int64_t Library::listedBytes(int64_t textBytes) {
  return storedAsUtf8() ? textBytes : utf16BytesFor(textBytes);
}

Dictation Library::listedDictation(const sqlite::Statement& row, int64_t textBytes) {
  Dictation dictation = readDictation(row);
  // The statements cut a UTF-16 library's texts in its own bytes, more than
  // enough; the cut is made here in UTF-8, so that the answer's bound counts
  // and marks it as in any library.
  if (textBytes < kWholeText && !storedAsUtf8()) {
    cutUtf8(dictation.text, textBytes);
    if (dictation.rawText) cutUtf8(*dictation.rawText, textBytes);
  }
  return dictation;
}

std::vector<Dictation> Library::query(sqlite::Statement statement) {
  if (statement.columnCount() != statements::dictationRow::kColumnCount) {
    throw std::logic_error("a dictation statement must yield the six dictation columns");
  }
  std::vector<Dictation> rows;
  while (statement.step()) rows.push_back(readDictation(statement));
  return rows;
}

std::vector<Dictation> Library::dictationsBySeq(const std::vector<int64_t>& seqs, int64_t textBytes,
                                                std::vector<FoundRow> kept) {
  std::vector<Dictation> rows;
  if (seqs.empty()) return rows;
  // A row the search read whole needs only its texts, and those only as far
  // as the answer shows them.
  std::unordered_map<int64_t, FoundRow> known;
  if (!kept.empty() && storedAsUtf8()) {
    for (FoundRow& row : kept) known.emplace(row.seq, std::move(row));
  }
  sqlite::ValueBytes finalText(connection_, "dictations", "final_text");
  sqlite::ValueBytes rawText(connection_, "dictations", "raw_text");
  // Fifty found texts of megabytes each would take hundreds of megabytes
  // to hold whole, where the answer shows a few kilobytes of them.
  const sqlite::Named unset[] = {{":seq", int64_t{0}}, {":text_bytes", textBytes}};
  sqlite::Statement statement = connection_.prepare(statements::bySeqListed, unset);
  for (const int64_t seq : seqs) {
    if (const auto at = known.find(seq); at != known.end()) {
      if (auto row = listedRow(std::move(at->second), finalText, rawText, textBytes)) {
        rows.push_back(std::move(*row));
        continue;
      }
    }
    const sqlite::Named values[] = {{":seq", seq}, {":text_bytes", listedBytes(textBytes)}};
    statement.rebind(values);
    if (statement.step()) rows.push_back(listedDictation(statement, textBytes));
  }
  return rows;
}

bool Library::storedAsUtf8() {
  if (!facts_.utf8) facts_.utf8 = sqlite::storedAsUtf8(connection_);
  return *facts_.utf8;
}

SchemaFacts::Indexes Library::indexes() {
  using Indexes = SchemaFacts::Indexes;
  std::optional<Indexes>& indexes = facts_.indexes;
  if (indexes) return *indexes;
  // Any failure here leaves the plain statements in use; they give the same
  // answers. Only an answer, or a failure that will not go away (an SQLite
  // too old for the pragma functions), is kept; a lock says nothing about
  // the schema, so the lookup is worth another try.
  try {
    sqlite::Statement statement = connection_.prepare(statements::schemaIndexes);
    if (!statement.step()) return indexes.emplace(Indexes{});
    return indexes.emplace(
        Indexes{.createdAt = statement.integer(statements::schemaIndexesRow::kCreatedAt) != 0,
                .id = statement.integer(statements::schemaIndexesRow::kId) != 0});
  } catch (const MCPError& error) {
    if (sqlite::isLock(error.sqliteCode())) return {};
    return indexes.emplace(Indexes{});
  }
}

std::vector<Dictation> Library::recent(int64_t limit, std::optional<double> since,
                                       int64_t textBytes) {
  RowFilter filter;
  filter.since = since;
  return recent(limit, filter, textBytes);
}

std::vector<Dictation> Library::recent(int64_t limit, const RowFilter& filter, int64_t textBytes) {
  std::vector<Dictation> rows;
  recent(limit, filter, textBytes, [&](const Dictation& row) {
    rows.push_back(row);
    return true;
  });
  return rows;
}

int64_t Library::recent(int64_t limit, const RowFilter& filter, int64_t textBytes,
                        const std::function<bool(const Dictation&)>& take) {
  connection_.startOperation(kTooLong, kTimeLimit);
  const sqlite::ReadTransaction transaction(connection_);
  const RowFilter bounded =
      withWindowBounds(filter, filter.until ? kClosedWindow : kOpenWindowListing);
  if (bounded.appFolded) return recentOfApp(limit, bounded, textBytes, take);
  int64_t handed = 0;
  int64_t lastSeq = 0;
  bool refused = false;
  WindowRows rows(connection_, statements::recent, bounded,
                  bounded.bindings({{":text_bytes", listedBytes(textBytes)}}), bounded.atMost());
  while (!refused && handed < limit && rows.step()) {
    ++handed;
    lastSeq = rows.row().integer(statements::dictationRow::kSeq);
    refused = !take(listedDictation(rows.row(), textBytes));
  }
  if (!refused || handed == limit) return 0;
  // The rest is counted by a statement that reads no text, where stepping on
  // would read each row's texts: megabytes a row in the worst case.
  if (bounded.listed()) {
    WindowRows rest(connection_, statements::recentApps, bounded, bounded.bindings(),
                    justBelow(lastSeq));
    int64_t counted = 0;
    while (handed + counted < limit && rest.step()) ++counted;
    return counted;
  }
  sqlite::Statement count =
      connection_.prepare(statements::filtered(statements::recentRest),
                          bounded.bindings({{":rest", limit - handed}, {":offset", handed}}));
  return count.step() ? count.integer(statements::recentRestRow::kRows) : 0;
}

int64_t Library::recentOfApp(int64_t limit, const RowFilter& filter, int64_t textBytes,
                             const std::function<bool(const Dictation&)>& take) {
  using namespace statements::recentAppsRow;
  WindowRows rows(connection_, statements::recentApps, filter, filter.bindings(), filter.atMost());
  const sqlite::Named unset[] = {{":seq", int64_t{0}}, {":text_bytes", textBytes}};
  sqlite::Statement text = connection_.prepare(statements::bySeqListed, unset);
  RowCheck check(filter);
  int64_t handed = 0;
  int64_t rest = 0;
  bool taking = true;
  // Once `take` is full, the rows are counted on the same statement, which
  // reads each row's seq and app name but no text.
  while (handed + rest < limit && rows.step()) {
    const sqlite::Statement& row = rows.row();
    if (!check.admitsApp(row.bytes(kAppName))) continue;
    if (!taking) {
      ++rest;
      continue;
    }
    ++handed;
    const sqlite::Named seq[] = {{":seq", row.integer(kSeq)},
                                 {":text_bytes", listedBytes(textBytes)}};
    text.rebind(seq);
    if (text.step()) taking = take(listedDictation(text, textBytes));
  }
  return rest;
}

std::vector<Dictation> Library::search(std::string_view text, int64_t limit,
                                       const RowFilter& filter) {
  return find(text, limit, false, filter, kWholeText).dictations;
}

SearchResult Library::searchOrClosest(std::string_view text, int64_t limit, const RowFilter& filter,
                                      int64_t textBytes, int64_t closestSkipped) {
  return find(text, limit, true, filter, textBytes, closestSkipped);
}

RowFilter Library::withWindowBounds(const RowFilter& filter, int64_t most, bool listed) {
  RowFilter bounded = filter;
  if (!filter.windowed() || filter.fromSeq || filter.toSeq || !indexes().createdAt) return bounded;
  if (filter.until) return withListedWindow(filter, most, listed);
  using namespace statements::windowRow;
  const sqlite::Named values[] = {{":most", most}, {":since", *filter.since}};
  sqlite::Statement window = connection_.prepare(statements::windowFrom, values);
  if (!window.step() || window.integer(kRows) >= most) return bounded;
  if (window.integer(kRows) == 0) return withEmptyWindow(filter);
  bounded.fromSeq = window.integer(kFrom);
  bounded.toSeq = window.integer(kTo);
  return bounded;
}

RowFilter Library::withListedWindow(const RowFilter& filter, int64_t most, bool listed) {
  RowFilter bounded = filter;
  const sqlite::Named values[] = {
      {":most", most},
      {":since", filter.since.value_or(-std::numeric_limits<double>::infinity())},
      {":until", *filter.until}};
  sqlite::Statement window = connection_.prepare(statements::windowSeqs, values);
  auto seqs = listed ? std::make_shared<std::vector<int64_t>>() : nullptr;
  int64_t rows = 0;
  int64_t lowest = std::numeric_limits<int64_t>::max();
  int64_t highest = std::numeric_limits<int64_t>::min();
  for (; window.step(); ++rows) {
    const int64_t seq = window.integer(statements::windowSeqsRow::kSeq);
    lowest = std::min(lowest, seq);
    highest = std::max(highest, seq);
    if (seqs) seqs->push_back(seq);
  }
  if (rows >= most) return bounded;
  if (rows == 0) return withEmptyWindow(filter);
  bounded.fromSeq = lowest;
  bounded.toSeq = highest;
  if (seqs) {
    // The index gives them by time, which late imports put out of seq
    // order: a few long runs in order, which a merge sort joins in a few
    // passes, where std::sort took eight times as long at 1M.
    std::stable_sort(seqs->begin(), seqs->end());
    bounded.windowSeqs = std::move(seqs);
  }
  return bounded;
}

RowFilter Library::withEmptyWindow(const RowFilter& filter) {
  // No row can pass, so none need be read.
  RowFilter bounded = filter;
  bounded.fromSeq = std::numeric_limits<int64_t>::max();
  bounded.toSeq = std::numeric_limits<int64_t>::min();
  return bounded;
}

SearchResult Library::find(std::string_view text, int64_t limit, bool closest,
                           const RowFilter& filter, int64_t textBytes, int64_t closestSkipped) {
  connection_.startOperation(kSearchTooLong, kTimeLimit);
  const sqlite::ReadTransaction transaction(connection_);
  const RowFilter bounded =
      withWindowBounds(filter, filter.until ? kClosedWindow : kOpenWindowSearch);
  SearchResult result;
  // A window the index shows empty: no row can pass, and the closest
  // matches need not look for one among rows that all fail the filter.
  if (bounded.from() > bounded.atMost()) return result;
  SearchOutcome outcome = search_.find(text, limit, closest, bounded, closestSkipped);
  if (outcome.plainExpression && bounded.empty()) {
    const sqlite::Named values[] = {{":expression", std::string_view(*outcome.plainExpression)},
                                    {":limit", limit}};
    result.dictations = query(connection_.prepare(statements::search, values));
  } else if (outcome.plainExpression) {
    result.dictations = dictationsBySeq(
        filteredMatches(connection_, *outcome.plainExpression, limit, bounded), textBytes);
  } else {
    result.dictations = dictationsBySeq(outcome.seqs, textBytes, std::move(outcome.kept));
  }
  result.closest = std::move(outcome.closest);
  if (!outcome.folded.empty()) {
    // By seq, should a row shown have gone between the ranking and its reading.
    for (const Dictation& dictation : result.dictations) {
      const auto at = std::find(outcome.seqs.begin(), outcome.seqs.end(), dictation.seq);
      result.folded.push_back(at == outcome.seqs.end()
                                  ? std::vector<std::string>{}
                                  : std::move(outcome.folded[at - outcome.seqs.begin()]));
    }
  }
  return result;
}

void Library::useIdleTime(const std::function<bool()>& stop) {
  // Most answers leave nothing: no transaction for them.
  if (!search_.hasIdleWork()) return;
  try {
    connection_.startOperation(kTooLong, kTimeLimit);
    const sqlite::ReadTransaction transaction(connection_);
    search_.useIdleTime(stop);
  } catch (const MCPError&) {
    // Left for the next call that needs it.
  }
}

std::optional<Dictation> Library::dictation(std::string_view id) {
  connection_.startOperation(kTooLong, kTimeLimit);
  // No stored value is longer than the database holding it; a huge id is
  // turned away before the lookups copy it.
  if (id.size() > kLongId && static_cast<int64_t>(id.size()) > databaseBytes()) {
    return std::nullopt;
  }
  const std::string upper = upperCased(id);
  const sqlite::Named exact[] = {{":id", std::string_view(upper)}};
  auto rows = query(connection_.prepare(statements::byId, exact));
  if (rows.empty()) {
    // SQLite's lower() folds only A to Z, so this second chance is ASCII-only.
    // The ranges find the matches through the index on id; the plain
    // statement would read the whole table, seconds for a library of a
    // million dictations.
    if (indexes().id) {
      const auto bounds = statements::foldedIdBounds(id);
      rows = query(connection_.prepare(statements::byIdFoldedRanges, foldedBindings(bounds, id)));
    } else {
      const sqlite::Named folded[] = {{":id", id}};
      rows = query(connection_.prepare(statements::byIdFolded, folded));
    }
  }
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<int64_t> Library::rowsNamed(std::string_view id) {
  connection_.startOperation(kTooLong, kTimeLimit);
  if (id.size() > kLongId && static_cast<int64_t>(id.size()) > databaseBytes()) return {};
  std::vector<int64_t> seqs;
  const auto add = [&](const char* sql, const auto& values) {
    sqlite::Statement statement = connection_.prepare(sql, values);
    while (seqs.size() < 2 && statement.step()) {
      const int64_t seq = statement.integer(statements::seqRow::kSeq);
      if (std::find(seqs.begin(), seqs.end(), seq) == seqs.end()) seqs.push_back(seq);
    }
  };
  const sqlite::Named exact[] = {{":id", id}};
  add(statements::seqById, exact);
  if (!seqs.empty()) return seqs;
  const std::string upper = upperCased(id);
  const sqlite::Named upperValue[] = {{":id", std::string_view(upper)}};
  add(statements::seqById, upperValue);
  if (indexes().id) {
    const auto bounds = statements::foldedIdBounds(id);
    add(statements::seqsByIdFoldedRanges, foldedBindings(bounds, id));
  } else {
    add(statements::seqsByIdFolded, exact);
  }
  return seqs;
}

int64_t Library::dictionary(const std::function<bool(const DictionaryEntry&)>& take) {
  using namespace statements::dictionaryRow;
  connection_.startOperation(kTooLong, kTimeLimit);
  sqlite::Statement statement = connection_.prepare(statements::dictionary);
  while (statement.step()) {
    if (take({statement.text(kTerm).value_or(""), statement.text(kReplacement)})) continue;
    // The rest is counted by stepping on: the rows are already sorted, and a
    // second statement could see a dictionary the app has changed since.
    int64_t rest = 0;
    while (statement.step()) ++rest;
    return rest;
  }
  // Stepping a statement that is done would run it again from the start.
  return 0;
}

}  // namespace parlino
