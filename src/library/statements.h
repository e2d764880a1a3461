#pragma once

#include <array>
#include <string>
#include <string_view>

namespace parlino::statements {

// The fixed statements the library runs. Where a faster statement gives the
// same rows in the same order as a plainer one, both are here: the plainer one
// serves libraries whose schema lacks the index the faster one relies on.

// The filter's SQL, written here alone (RowFilter binds it): a statement
// that narrows its rows holds "{range}" after the column that is the seq, and
// "{window}" where the time window is tested, and is made through
// `filtered`. The window is compared as SQLite compares created_at, whatever
// type a row holds there: a row without a time is in no window, a text is
// later than every number.
inline constexpr std::string_view kSeqRange = "BETWEEN :from AND :at_most";
inline constexpr std::string_view kWindow =
    "(:since IS NULL OR created_at >= :since) AND (:until IS NULL OR created_at < :until)";

// A window that ends can lie anywhere in the seq order: rows are imported
// late with their old dates, so its first and last seq may span most of the
// library. Where the created_at index says it holds few rows, their seqs are
// read from it once (windowSeqs), and a statement that reads rows newest
// first is run for one listed row, or one run of consecutive listed seqs,
// at a time (WindowRows): "{listed}", after the seq, stands for this
// condition then, and for none otherwise. A list SQLite made
// itself would be read from the index a second time and stored in a
// temporary table, which costs twice what reading it once does.
inline constexpr std::string_view kListedWindow = "= :seq";

// `statement` with the filter's SQL in place of "{range}", "{window}" and
// "{listed}" (the listed window when `listedWindow`); made once for each.
const char* filtered(const char* statement, bool listedWindow = false);

// The columns every dictation statement (recent, search, bySeqListed, byId,
// byIdFolded, byIdFoldedRanges) yields, read by these names.
namespace dictationRow {
enum Column { kId, kCreatedAt, kText, kRawText, kAppName, kDuration, kSeq, kColumnCount };
}  // namespace dictationRow

// The newest finished rows that have a text and that the filter's range and
// window admit, with the dictation columns. A listing shows no more of a text
// than its answer holds, and holding fifty texts of megabytes each to show a
// few kilobytes of them would take hundreds of megabytes, so each text is cut
// to its first :text_bytes bytes. substr() counts characters in text, so the
// text is cut as a blob, by bytes; a cut inside a character is left to the
// lenient decoding of every text read. Whether a row has a text is asked as
// coalesce(nullif(final_text, ''), raw_text) IS NOT NULL would, written so
// that a row with a raw text is told by the type alone: typeof() reads no
// value, where comparing final_text with '' reads a text of megabytes whole.
// SQLite tests the left side of OR first, and the conditions in the order
// written: the window first, as created_at lies at a row's start and its
// status past its texts, so that a row outside the window is turned away
// having read a few bytes of it.
inline constexpr const char* recent = R"sql(
SELECT id, created_at,
       substr(CAST(coalesce(nullif(final_text, ''), raw_text) AS BLOB), 1, :text_bytes),
       substr(CAST(raw_text AS BLOB), 1, :text_bytes), app_name, duration, seq
FROM dictations
WHERE {window} AND status = 'done'
  AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)
  AND seq {range} AND seq {listed}
ORDER BY seq DESC)sql";

// The seq and app name of the rows `recent` gives, for a filter on the app:
// the caller checks the app on each and reads the rows it keeps by seq, so no
// text of a row turned away is copied.
inline constexpr const char* recentApps = R"sql(
SELECT seq, app_name
FROM dictations
WHERE {window} AND status = 'done'
  AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)
  AND seq {range} AND seq {listed}
ORDER BY seq DESC)sql";
namespace recentAppsRow {
enum Column { kSeq, kAppName };
}  // namespace recentAppsRow

// How many of the rows `recent` gives come after the first :offset, at most
// :rest of them, counted without reading a single text: a listing that stops
// reading once its answer is full still says how many it leaves out. A
// listed window counts its rows through recentApps instead.
inline constexpr const char* recentRest = R"sql(
SELECT count(*) FROM (
  SELECT 1 FROM dictations
  WHERE {window} AND status = 'done'
    AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL) AND seq {range}
  ORDER BY seq DESC LIMIT :rest OFFSET :offset))sql";
namespace recentRestRow {
enum Column { kRows };
}  // namespace recentRestRow

// The smallest and the largest seq of the rows created at or after :since,
// and how many there are, when fewer than :most: read from the created_at
// index alone ("+seq" keeps SQLite from walking the table in seq order
// instead), so that a reading newest first can start and stop at the
// window's edges, however far back its oldest row was imported. A larger
// window would cost more to bound than its reading saves; its count then
// says :most.
inline constexpr const char* windowFrom = R"sql(
SELECT min(seq), max(seq), count(*) FROM (
  SELECT +seq AS seq FROM dictations WHERE created_at >= :since LIMIT :most))sql";

// The seqs of the rows created at or after :since and before :until, in
// the order of the created_at index, which alone they are read from; at most
// :most of them, so that a window too large to be worth listing costs no
// more than finding that out. :since is the smallest number where the
// window has no start: only a row without a time is before it, and no such
// row is before :until either.
inline constexpr const char* windowSeqs = R"sql(
SELECT +seq FROM dictations WHERE created_at >= :since AND created_at < :until LIMIT :most)sql";
namespace windowSeqsRow {
enum Column { kSeq };
}  // namespace windowSeqsRow

namespace windowRow {
enum Column { kFrom, kTo, kRows };
}  // namespace windowRow

// The overview's statements: each hands the finished rows the filter's
// range and window admit to the aggregate parlino_overview_tally
// (overview.cpp) with what the overview counts them by, reading no text,
// and yields how many of them it admitted. Their status lies past a row's
// texts, so each row is read to its end, but never copied, and SQLite hands
// each row over itself: a million rows stepped out to the caller one by one
// cost tens of milliseconds more. An aggregate, not a condition, so that
// SQLite cannot call it for a row before the others have admitted it.
//
// Over the whole library: every row of the filter's range, in seq order,
// with no window to test on each of a million rows.
inline constexpr const char* overviewAll = R"sql(
SELECT parlino_overview_tally(:tally, seq, created_at, app_name) FROM dictations
WHERE status = 'done' AND seq {range})sql";

// A window where no index on created_at helps: every row of the filter's
// range, in seq order.
inline constexpr const char* overviewScan = R"sql(
SELECT parlino_overview_tally(:tally, seq, created_at, app_name) FROM dictations
WHERE status = 'done' AND seq {range} AND {window})sql";

// A window with a start and no end, found through the created_at index ("+seq"
// keeps SQLite from walking the table in seq order instead).
inline constexpr const char* overviewFrom = R"sql(
SELECT parlino_overview_tally(:tally, seq, created_at, app_name) FROM dictations
WHERE created_at >= :since AND status = 'done' AND +seq {range} AND {window})sql";

// A window with an end, found through the created_at index; -9e999 is minus
// infinity, below every number, where the window has no start.
inline constexpr const char* overviewBetween = R"sql(
SELECT parlino_overview_tally(:tally, seq, created_at, app_name) FROM dictations
WHERE created_at >= coalesce(:since, -9e999) AND created_at < :until AND status = 'done'
  AND +seq {range} AND {window})sql";

// The rows holding every word of :expression: FTS5 serves their rowids, and
// each is looked up by seq.
inline constexpr const char* overviewMatches = R"sql(
SELECT parlino_overview_tally(:tally, d.seq, d.created_at, d.app_name)
FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND d.status = 'done' AND f.rowid {range} AND {window})sql";
namespace overviewCount {
enum Column { kAdmitted };
}  // namespace overviewCount

// One row of the overview's sample: what its apps, hours, minutes and words
// are counted from, the text as a listing shows it, cut as `recent` cuts it.
inline constexpr const char* overviewSampleRow = R"sql(
SELECT id, created_at, app_name, duration,
       substr(CAST(coalesce(nullif(final_text, ''), raw_text) AS BLOB), 1, :text_bytes)
FROM dictations WHERE seq = :seq)sql";
namespace overviewSampleColumn {
enum Column { kId, kCreatedAt, kAppName, kDuration, kText };
}  // namespace overviewSampleColumn

// The join makes f.rowid equal d.seq, so ordering by f.rowid is ordering by
// seq; FTS5 serves rowid order itself, so reading stops once :limit rows are
// found, where ordering by d.seq would make SQLite collect and sort every
// match first.
inline constexpr const char* search = R"sql(
SELECT d.id, d.created_at, coalesce(nullif(d.final_text, ''), d.raw_text), d.raw_text,
       d.app_name, d.duration, d.seq
FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND d.status = 'done'
ORDER BY f.rowid DESC LIMIT :limit)sql";

// One dictation a search or a listing found, its texts cut as `recent` cuts
// them.
inline constexpr const char* bySeqListed = R"sql(
SELECT id, created_at,
       substr(CAST(coalesce(nullif(final_text, ''), raw_text) AS BLOB), 1, :text_bytes),
       substr(CAST(raw_text AS BLOB), 1, :text_bytes), app_name, duration, seq
FROM dictations WHERE seq = :seq)sql";

// :id is upper-cased.
inline constexpr const char* byId = R"sql(
SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, duration,
       seq
FROM dictations WHERE id = :id LIMIT 1)sql";

// :id as given. lower() folds only A to Z. Reads the whole table when nothing
// matches; otherwise the first match in rowid order.
inline constexpr const char* byIdFolded = R"sql(
SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, duration,
       seq
FROM dictations WHERE lower(id) = lower(:id) LIMIT 1)sql";

// How many of the id's leading ASCII letters get one range per case variant
// (so 2^3 ranges). Fewer leave wide ranges when ids start with letters; more
// cost more index probes than they save.
inline constexpr int kFoldedLetters = 3;
inline constexpr int kFoldedRanges = 1 << kFoldedLetters;

// Every ASCII case variant of an id lies, in binary order, between the
// variant with its first letters as given and the rest upper-cased, and the
// one with the rest lower-cased; the ranges for all case variants of the
// first letters together hold every variant, and the lower() test keeps
// exactly the matches. A blob id sorts after all text and lower() reads it
// as text, so blobs get a range of their own. The table scan of byIdFolded
// returns the lowest rowid among the matches, hence min(rowid); its "+"
// keeps SQLite from answering min() by walking the table in rowid order.
// The bounds come from foldedIdBounds, bound by the names in
// kFoldedBoundNames; :id is the id as given.
inline constexpr const char* byIdFoldedRanges = R"sql(
SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, duration,
       seq
FROM dictations WHERE rowid = (
  SELECT min(+rowid) FROM dictations
  WHERE (id BETWEEN :low1 AND :high1 OR id BETWEEN :low2 AND :high2
         OR id BETWEEN :low3 AND :high3 OR id BETWEEN :low4 AND :high4
         OR id BETWEEN :low5 AND :high5 OR id BETWEEN :low6 AND :high6
         OR id BETWEEN :low7 AND :high7 OR id BETWEEN :low8 AND :high8
         OR id >= x'')
    AND lower(id) = lower(:id)))sql";

// The low and high bound of each range of byIdFoldedRanges and
// seqsByIdFoldedRanges, in turn.
static_assert(kFoldedRanges == 8, "the folded statements name eight ranges");
inline constexpr const char* kFoldedBoundNames[2 * kFoldedRanges] = {
    ":low1", ":high1", ":low2", ":high2", ":low3", ":high3", ":low4", ":high4",
    ":low5", ":high5", ":low6", ":high6", ":low7", ":high7", ":low8", ":high8"};

// The ranges of every id that begins with a case variant of `id`'s first
// letters and keeps the rest's letters as given in either case: low and high
// of each range, in turn.
std::array<std::string, 2 * kFoldedRanges> foldedIdRanges(std::string_view id);

// Bytes of an id the lookup's bounds are made from.
inline constexpr size_t kFoldedBoundBytes = 256;

// The bounds the folded lookups bind. Every case variant of an id longer
// than kFoldedBoundBytes begins with a case variant of its first
// kFoldedBoundBytes, so the ranges of the ids beginning with those hold it,
// and lower() keeps the matches: sixteen bounds as long as the id would hold
// sixteen copies of an id that may be a megabyte long.
std::array<std::string, 2 * kFoldedRanges> foldedIdBounds(std::string_view id);

// The seq of a row whose id is exactly :id.
inline constexpr const char* seqById = R"sql(
  SELECT seq FROM dictations WHERE id = :id LIMIT 1)sql";

// The seqs of two rows, at most, whose id equals :id with A to Z folded, as
// byIdFolded finds them: whether one row matches or several.
inline constexpr const char* seqsByIdFolded = R"sql(
  SELECT seq FROM dictations WHERE lower(id) = lower(:id) LIMIT 2)sql";

// The rows seqsByIdFolded gives, found through the ranges of
// byIdFoldedRanges, bound the same way.
inline constexpr const char* seqsByIdFoldedRanges = R"sql(
SELECT seq FROM dictations
WHERE (id BETWEEN :low1 AND :high1 OR id BETWEEN :low2 AND :high2
       OR id BETWEEN :low3 AND :high3 OR id BETWEEN :low4 AND :high4
       OR id BETWEEN :low5 AND :high5 OR id BETWEEN :low6 AND :high6
       OR id BETWEEN :low7 AND :high7 OR id BETWEEN :low8 AND :high8
       OR id >= x'')
  AND lower(id) = lower(:id) LIMIT 2)sql";

// The column of seqById, seqsByIdFolded and seqsByIdFoldedRanges, and of
// every statement that gives seqs newest first for WindowRows to read.
namespace seqRow {
enum Column { kSeq };
}  // namespace seqRow

// Whether the schema has what the faster forms rely on: a rowid table whose
// seq is the rowid (so seq is an integer, never NULL); an index led by
// created_at; an index led by id, with id of TEXT affinity so that every id is
// text, a blob or NULL, never a number outside the ranges.
inline constexpr const char* schemaIndexes = R"sql(
SELECT
  EXISTS (SELECT 1 FROM pragma_index_list('dictations') l, pragma_index_xinfo(l.name) x
          WHERE l.partial = 0 AND x.seqno = 0 AND x.name = 'created_at' COLLATE NOCASE
            AND x.coll = 'BINARY')
  AND EXISTS (SELECT 1 FROM pragma_table_info('dictations')
              WHERE name = 'seq' COLLATE NOCASE AND pk = 1 AND upper(type) = 'INTEGER')
  AND (SELECT count(*) FROM pragma_table_info('dictations') WHERE pk > 0) = 1
  AND EXISTS (SELECT 1 FROM pragma_table_list('dictations') WHERE wr = 0),
  EXISTS (SELECT 1 FROM pragma_index_list('dictations') l, pragma_index_xinfo(l.name) x
          WHERE l.partial = 0 AND x.seqno = 0 AND x.name = 'id' COLLATE NOCASE
            AND x.coll = 'BINARY')
  AND EXISTS (SELECT 1 FROM pragma_table_info('dictations')
              WHERE name = 'id' COLLATE NOCASE AND type NOT LIKE '%INT%'
                AND (type LIKE '%CHAR%' OR type LIKE '%CLOB%' OR type LIKE '%TEXT%'))
  AND EXISTS (SELECT 1 FROM pragma_table_list('dictations') WHERE wr = 0))sql";
namespace schemaIndexesRow {
enum Column { kCreatedAt, kId };
}  // namespace schemaIndexesRow

inline constexpr const char* dictionary = R"sql(
SELECT term, replacement FROM dictionary_terms ORDER BY term COLLATE NOCASE)sql";
namespace dictionaryRow {
enum Column { kTerm, kReplacement };
}  // namespace dictionaryRow

// Changes whenever the schema does, so what was learnt of the schema holds
// while it stays the same; it is also the library's first read, which shows
// whether the write-ahead log can be used.
inline constexpr const char* schemaVersion = "PRAGMA schema_version";

// The size of the database file, in bytes.
inline constexpr const char* databaseBytes = R"sql(
SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size())sql";
namespace databaseBytesRow {
enum Column { kBytes };
}  // namespace databaseBytesRow

// What a diagnosis reports, one statement for each line, so that one that
// fails leaves the others to answer.
inline constexpr const char* journalMode = "PRAGMA journal_mode";
namespace journalModeRow {
enum Column { kMode };
}  // namespace journalModeRow

inline constexpr const char* dictationCounts = R"sql(
SELECT count(*), coalesce(sum(status = 'done'), 0),
       max(CASE WHEN status = 'done' THEN created_at END)
FROM dictations)sql";
namespace dictationCountsRow {
enum Column { kAll, kFinished, kNewestFinished };
}  // namespace dictationCountsRow

inline constexpr const char* fullTextTables = R"sql(
SELECT count(*) FROM sqlite_master WHERE name = 'dictations_fts' COLLATE NOCASE)sql";
namespace fullTextTablesRow {
enum Column { kTables };
}  // namespace fullTextTablesRow

inline constexpr const char* dictionaryEntries = "SELECT count(*) FROM dictionary_terms";
namespace dictionaryEntriesRow {
enum Column { kEntries };
}  // namespace dictionaryEntriesRow

}  // namespace parlino::statements
