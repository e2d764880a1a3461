#pragma once

#include <array>
#include <string>
#include <string_view>

namespace parlino::statements {

// The fixed statements the library runs. Where a faster statement gives the
// same rows in the same order as a plainer one, both are here: the plainer one
// serves libraries whose schema lacks the index the faster one relies on.

// The columns every dictation statement yields, in this order, read by
// these names. `PREFIX` qualifies each column ("d." where a join makes the
// names ambiguous).
#define PARLINO_DICTATION_COLUMNS(PREFIX)                                               \
  PREFIX "id, " PREFIX "created_at, coalesce(nullif(" PREFIX "final_text, ''), " PREFIX \
         "raw_text), " PREFIX "raw_text, " PREFIX "app_name, " PREFIX "duration, " PREFIX "seq"
enum Column { kId, kCreatedAt, kText, kRawText, kAppName, kDuration, kRowSeq, kColumnCount };

// The dictation columns with each text cut to its first `BYTES` bytes (a
// placeholder): a listing shows no more of a text than its answer holds, and
// holding fifty texts of megabytes each to show a few kilobytes of them would
// take hundreds of megabytes. substr() counts characters in text, so the text
// is cut as a blob, by bytes; a cut inside a character is left to the lenient
// decoding of every text read.
#define PARLINO_LISTED_COLUMNS(BYTES)                                                          \
  "id, created_at, substr(CAST(coalesce(nullif(final_text, ''), raw_text) AS BLOB), 1, " BYTES \
  "), substr(CAST(raw_text AS BLOB), 1, " BYTES "), app_name, duration, seq"

// Whether a row has a text to show, as coalesce(nullif(final_text, ''),
// raw_text) IS NOT NULL says, written so that a row with a raw text is told
// by the type alone: typeof() reads no value, where comparing final_text with
// '' reads a text of megabytes whole. SQLite tests the left side of OR first.
#define PARLINO_HAS_TEXT "(typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)"

#define PARLINO_RECENT_WHERE " FROM dictations WHERE status = 'done' AND " PARLINO_HAS_TEXT
#define PARLINO_RECENT_HEAD(BYTES) "SELECT " PARLINO_LISTED_COLUMNS(BYTES) PARLINO_RECENT_WHERE

// How many of the rows the statement `recent...` with the same tail would
// give come after the first `offset`, counted without reading a single text:
// a listing that stops reading once its answer is full still says how many it
// leaves out. Its limit is the one of that statement less `offset`.
#define PARLINO_RECENT_REST(TAIL) "SELECT count(*) FROM (SELECT 1" PARLINO_RECENT_WHERE TAIL ")"

// Binds: limit, text bytes.
inline constexpr const char* recent = PARLINO_RECENT_HEAD("?2") " ORDER BY seq DESC LIMIT ?1";
// Binds: limit less offset, offset.
inline constexpr const char* recentRest =
    PARLINO_RECENT_REST(" ORDER BY seq DESC LIMIT ?1 OFFSET ?2");

// Binds: since, limit, text bytes. Reads the table from the newest row down
// until it has `limit` rows, which is the whole table when the window holds
// fewer.
inline constexpr const char* recentSince =
    PARLINO_RECENT_HEAD("?3") " AND created_at >= ?1 ORDER BY seq DESC LIMIT ?2";
// Binds: since, limit less offset, offset.
inline constexpr const char* recentSinceRest =
    PARLINO_RECENT_REST(" AND created_at >= ?1 ORDER BY seq DESC LIMIT ?2 OFFSET ?3");

// Binds: since, limit, text bytes. Every row of the window has a seq at least as large as
// the smallest seq in the window, so bounding the scan there changes no
// result; an empty window gives a NULL bound, which no row passes, still the
// right, empty answer. Finding that smallest seq reads the window's entries in
// the created_at index ("+seq" keeps SQLite from walking the table in seq order
// instead), which is cheap for a quiet window but costs more than the plain scan
// when the window is large and the newest rows fill the limit at once; so the
// bound is taken only when the window holds fewer than 200 rows, and
// otherwise the bound is the smallest integer, which every seq passes.
#define PARLINO_WINDOW_BOUNDED                                                                 \
  " AND created_at >= ?1 AND seq >= (SELECT CASE WHEN count(*) < 200 THEN (SELECT min(+seq) "  \
  "FROM dictations WHERE created_at >= ?1) ELSE -9223372036854775808 END FROM (SELECT 1 FROM " \
  "dictations WHERE created_at >= ?1 LIMIT 200))"
inline constexpr const char* recentSinceBounded =
    PARLINO_RECENT_HEAD("?3") PARLINO_WINDOW_BOUNDED " ORDER BY seq DESC LIMIT ?2";
// Binds: since, limit less offset, offset.
inline constexpr const char* recentSinceBoundedRest =
    PARLINO_RECENT_REST(PARLINO_WINDOW_BOUNDED " ORDER BY seq DESC LIMIT ?2 OFFSET ?3");

// Binds: at most, from (inclusive), windowed (0 or 1), since. The
// seq and app name of the rows `recent` would show, newest first, within a
// filter's seq range and time window; the caller checks the app on each and
// reads the rows it keeps by seq, so no text of a row turned away is copied.
inline constexpr const char* recentFiltered =
    "SELECT seq, app_name" PARLINO_RECENT_WHERE
    " AND seq <= ? AND seq >= ? AND (? = 0 OR created_at >= ?) ORDER BY seq DESC";
enum RecentFilteredColumn { kRecentSeq, kRecentAppName };

// Binds: since. The smallest seq of the rows created at or after it (NULL
// when there are none), read from the created_at index alone ("+seq" keeps
// SQLite from walking the table in seq order instead): a reading newest first
// can stop there, however far back the window's oldest row was imported.
inline constexpr const char* windowStart = "SELECT min(+seq) FROM dictations WHERE created_at >= ?";

// Binds: the FTS5 expression, limit. The join makes f.rowid equal d.seq, so
// ordering by f.rowid is ordering by seq; FTS5 serves rowid order itself, so
// reading stops once `limit` rows are found, where ordering by d.seq would
// make SQLite collect and sort every match first.
inline constexpr const char* search =
    "SELECT " PARLINO_DICTATION_COLUMNS("d.") "\n"
    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND d.status = 'done'\n"
    "ORDER BY f.rowid DESC LIMIT ?";

// Binds: seq, text bytes. One dictation a search or a listing found, its
// texts cut as `recent` cuts them.
inline constexpr const char* bySeqListed =
    "SELECT " PARLINO_LISTED_COLUMNS("?2") " FROM dictations WHERE seq = ?1";

// Binds: the id upper-cased.
inline constexpr const char* byId =
    "SELECT " PARLINO_DICTATION_COLUMNS("") " FROM dictations WHERE id = ? LIMIT 1";

// Binds: the id as given. lower() folds only A to Z. Reads the whole table
// when nothing matches; otherwise the first match in rowid order.
inline constexpr const char* byIdFolded =
    "SELECT " PARLINO_DICTATION_COLUMNS("") " FROM dictations WHERE lower(id) = lower(?) LIMIT 1";

// How many of the id's leading ASCII letters get one range per case variant
// (so 2^3 ranges). Fewer leave wide ranges when ids start with letters; more
// cost more index probes than they save.
inline constexpr int kFoldedLetters = 3;
inline constexpr int kFoldedRanges = 1 << kFoldedLetters;

// Binds: kFoldedRanges pairs of bounds from foldedIdRanges, then the id as
// given. Every ASCII case variant of an id lies, in binary order, between the
// variant with its first letters as given and the rest upper-cased, and the
// one with the rest lower-cased; the ranges for all case variants of the first
// letters together hold every variant, and the lower() test keeps exactly the
// matches. A blob id sorts after all text and lower() reads it as text, so
// blobs get a range of their own. The table scan of byIdFolded returns the
// lowest rowid among the matches, hence min(rowid); its "+" keeps SQLite from
// answering min() by walking the table in rowid order. The text is made from
// kFoldedRanges, so the placeholders always match the bounds.
const std::string& byIdFoldedRanges();

// The bounds for byIdFoldedRanges: low and high of each range, in turn.
std::array<std::string, 2 * kFoldedRanges> foldedIdRanges(std::string_view id);

// Binds: an id. The seq of a row with exactly that id.
inline constexpr const char* seqById = R"sql(
  SELECT seq FROM dictations WHERE id = :id LIMIT 1)sql";

// Binds: an id. The seqs of two rows, at most, whose id equals it with A to Z
// folded, as byIdFolded finds them: whether one row matches or several.
inline constexpr const char* seqsByIdFolded = R"sql(
  SELECT seq FROM dictations WHERE lower(id) = lower(:id) LIMIT 2)sql";

// Binds: as byIdFoldedRanges. The rows seqsByIdFolded gives, found through
// the same ranges.
const std::string& seqsByIdFoldedRanges();

// Whether the schema has what the faster forms rely on: a rowid table whose
// seq is the rowid (so seq is an integer, never NULL); an index led by
// created_at; an index led by id, with id of TEXT affinity so that every id is
// text, a blob or NULL, never a number outside the ranges.
inline constexpr const char* schemaIndexes =
    "SELECT "
    "EXISTS (SELECT 1 FROM pragma_index_list('dictations') l, pragma_index_xinfo(l.name) x "
    "WHERE l.partial = 0 AND x.seqno = 0 AND x.name = 'created_at' COLLATE NOCASE "
    "AND x.coll = 'BINARY') "
    "AND EXISTS (SELECT 1 FROM pragma_table_info('dictations') WHERE name = 'seq' COLLATE NOCASE "
    "AND pk = 1 AND upper(type) = 'INTEGER') "
    "AND (SELECT count(*) FROM pragma_table_info('dictations') WHERE pk > 0) = 1 "
    "AND EXISTS (SELECT 1 FROM pragma_table_list('dictations') WHERE wr = 0), "
    "EXISTS (SELECT 1 FROM pragma_index_list('dictations') l, pragma_index_xinfo(l.name) x "
    "WHERE l.partial = 0 AND x.seqno = 0 AND x.name = 'id' COLLATE NOCASE AND x.coll = 'BINARY') "
    "AND EXISTS (SELECT 1 FROM pragma_table_info('dictations') WHERE name = 'id' COLLATE NOCASE "
    "AND type NOT LIKE '%INT%' AND (type LIKE '%CHAR%' OR type LIKE '%CLOB%' OR type LIKE "
    "'%TEXT%')) "
    "AND EXISTS (SELECT 1 FROM pragma_table_list('dictations') WHERE wr = 0)";

// Binds: nothing.
inline constexpr const char* dictionary =
    "SELECT term, replacement FROM dictionary_terms ORDER BY term COLLATE NOCASE";
enum DictionaryColumn { kTerm, kReplacement };

#undef PARLINO_WINDOW_BOUNDED
#undef PARLINO_RECENT_REST
#undef PARLINO_RECENT_HEAD
#undef PARLINO_RECENT_WHERE
#undef PARLINO_HAS_TEXT
#undef PARLINO_LISTED_COLUMNS

}  // namespace parlino::statements
