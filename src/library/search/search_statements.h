#pragma once

namespace parlino::statements {

// The search's fixed statements. The fast ones rely on the full-text table's
// declaration having been checked to index final_text and raw_text of
// dictations by seq.

// The newest rows first, from :at_most down (made through
// statements::filtered), with what the filter looks at (whether the row is
// finished, its app, whether it lies in the window), the rest of what an
// answer shows, and the texts the index was made from when :load is 1. A row
// of megabytes is read to its end for its status, and once is enough.
// Loading a text is the cheapest way to read a short one, but a text of
// megabytes is loaded whole before anything of it is read; a search that has
// met one reads them a beginning at a time instead (RowWords), by the types
// of the texts, which SQLite reads without loading them.
inline constexpr const char* searchNewest = R"sql(
SELECT seq, status = 'done', app_name, {window}, id, created_at, duration,
       typeof(final_text), typeof(raw_text),
       CASE WHEN :load THEN final_text END, CASE WHEN :load THEN raw_text END
FROM dictations
WHERE seq {range} AND seq {listed}
ORDER BY seq DESC)sql";

// The rows that the most telling words (:expression) match, newest first,
// with the same columns. A listed window reads the rows of searchMatches
// that it lists through searchNewest instead.
inline constexpr const char* searchDriven = R"sql(
SELECT f.rowid, d.status = 'done', d.app_name, {window}, d.id, d.created_at, d.duration,
       typeof(d.final_text), typeof(d.raw_text),
       CASE WHEN :load THEN d.final_text END, CASE WHEN :load THEN d.raw_text END
FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND f.rowid {range}
ORDER BY f.rowid DESC)sql";
namespace searchRow {
enum Column {
  kSeq,
  kDone,
  kAppName,
  kInWindow,
  kId,
  kCreatedAt,
  kDuration,
  kFinalType,
  kRawType,
  kFinalText,
  kRawText
};
}  // namespace searchRow

// The seq and app name of the rows `searchSeqs` gives that the filter's
// range and window admit, without the limit: the caller checks the app on
// each and stops at its limit. The window is tested first: created_at lies
// at a row's start, its status past its texts.
inline constexpr const char* searchFiltered = R"sql(
SELECT d.seq, d.app_name
FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND f.rowid {range} AND {window} AND d.status = 'done'
ORDER BY f.rowid DESC)sql";

// The same columns for the one listed row :seq, when it is finished and in
// the window: a listed window reads the rows of searchMatches it lists
// through it. Never made without the list.
inline constexpr const char* searchListed = R"sql(
SELECT seq, app_name FROM dictations
WHERE seq {listed} AND seq {range} AND {window} AND status = 'done')sql";
namespace filteredRow {
enum Column { kSeq, kAppName };
}  // namespace filteredRow

// The seqs that :expression matches, newest first, from the index alone:
// for a listed window, which reads those it lists and no other.
inline constexpr const char* searchMatches = R"sql(
SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH :expression AND rowid {range}
ORDER BY rowid DESC)sql";

// The seq of each row `search` gives.
inline constexpr const char* searchSeqs = R"sql(
SELECT d.seq
FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND d.status = 'done'
ORDER BY f.rowid DESC LIMIT :limit)sql";
namespace searchSeqsRow {
enum Column { kSeq };
}  // namespace searchSeqsRow

// Whether any finished dictation holds :expression.
inline constexpr const char* searchOccurs = R"sql(
SELECT 1 FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
WHERE dictations_fts MATCH :expression AND d.status = 'done' LIMIT 1)sql";

// The index's next segment after :after and the page its last key lies on;
// the index keys every segment by its first key on each page.
inline constexpr const char* indexSegment = R"sql(
SELECT segid, pgno FROM dictations_fts_idx
WHERE segid = (SELECT min(segid) FROM dictations_fts_idx WHERE segid > :after)
ORDER BY term DESC LIMIT 1)sql";
namespace indexSegmentRow {
enum Column { kSegment, kLastPage };
}  // namespace indexSegmentRow

// The page of segment :segment holding the last key before :key.
inline constexpr const char* indexPageBefore = R"sql(
SELECT pgno FROM dictations_fts_idx WHERE segid = :segment AND term < :key
ORDER BY term DESC LIMIT 1)sql";

// The first page of segment :segment starting at or after :key.
inline constexpr const char* indexPageFrom = R"sql(
SELECT pgno FROM dictations_fts_idx WHERE segid = :segment AND term >= :key
ORDER BY term LIMIT 1)sql";
namespace indexPageRow {
enum Column { kPage };
}  // namespace indexPageRow

// The index's terms one occurrence a row, to seek in: the first row comes
// straight from the seek (a vocabulary of rows counts a whole term's rows
// before it yields the term). The temporary schema is the connection's own,
// so even a read-only or immutable connection may make the table, which
// lasts as long as the connection.
inline constexpr const char* termInstances = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS temp.parlino_term_instances
USING fts5vocab('main', 'dictations_fts', 'instance'))sql";

// The first term of the index from :token on, none past the last.
inline constexpr const char* firstTermFrom = R"sql(
SELECT term FROM temp.parlino_term_instances WHERE term >= :token LIMIT 1)sql";
namespace firstTermRow {
enum Column { kTerm };
}  // namespace firstTermRow

// Changes whenever another connection commits, so what was read of the
// index's layout is still true while it stays the same.
inline constexpr const char* dataVersion = "PRAGMA data_version";
namespace dataVersionRow {
enum Column { kVersion };
}  // namespace dataVersionRow

// The full-text table's declaration.
inline constexpr const char* ftsDeclaration = R"sql(
SELECT sql FROM sqlite_master
WHERE type = 'table' AND name = 'dictations_fts' COLLATE NOCASE)sql";
namespace ftsDeclarationRow {
enum Column { kSql };
}  // namespace ftsDeclarationRow

// One text of the row :seq, for values incremental reading cannot give as
// the index read them: numbers (indexed as their text) and the texts of a
// library stored in UTF-16 (indexed in UTF-8).
inline constexpr const char* finalTextBySeq = R"sql(
SELECT final_text FROM dictations WHERE seq = :seq)sql";
inline constexpr const char* rawTextBySeq = R"sql(
SELECT raw_text FROM dictations WHERE seq = :seq)sql";
namespace textBySeqRow {
enum Column { kText };
}  // namespace textBySeqRow

}  // namespace parlino::statements
