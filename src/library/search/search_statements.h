#pragma once

namespace parlino::statements {

// The search's fixed statements. The fast ones rely on the full-text table's
// declaration having been checked to index final_text and raw_text of
// dictations by seq.

// A filter's part in the statements below: the rows at most one seq (just
// below the page before; the largest seq itself when there is none, so no row
// is out of reach) and from another (where the time window begins), and a column
// telling whether the row lies in the window, so that a row outside it is
// turned away as SQLite compares created_at, whatever type it holds.
#define PARLINO_FILTER_RANGE(ROWID) " AND " ROWID " <= ? AND " ROWID " >= ?"
#define PARLINO_IN_WINDOW(PREFIX) "(? = 0 OR " PREFIX "created_at >= ?)"

// The texts the index was made from, when the first placeholder says so
// (twice, 1 or 0). Loading a text is the cheapest way to read a short one,
// but a text of megabytes is loaded whole before anything of it is read; a
// search that has met one reads them a beginning at a time instead (RowWords),
// by the types of the texts, which SQLite reads without loading them.
#define PARLINO_TEXTS(PREFIX)                                                            \
  ", typeof(" PREFIX "final_text), typeof(" PREFIX "raw_text), CASE WHEN ? THEN " PREFIX \
  "final_text END, CASE WHEN ? THEN " PREFIX "raw_text END"

// Binds: windowed (0 or 1), since, texts (twice), at most, from (inclusive).
// The newest rows first, with the texts, what the filter looks at, and the
// rest of what an answer shows: a row of megabytes is read to its end for
// its status, and once is enough.
inline constexpr const char* searchNewest =
    "SELECT seq, status = 'done', app_name, " PARLINO_IN_WINDOW("") ", id, created_at, duration" PARLINO_TEXTS(
        "") " FROM dictations WHERE 1" PARLINO_FILTER_RANGE("seq") " ORDER BY seq DESC";

// Binds: windowed, since, texts (twice), the FTS5 expression, at most, from (inclusive).
// The rows that the most telling words match, newest first, with the same columns.
inline constexpr const char* searchDriven =
    "SELECT f.rowid, d.status = 'done', d.app_name, " PARLINO_IN_WINDOW(
        "d.") ", d.id, d.created_at, d.duration" PARLINO_TEXTS("d.") "\n"
                                                                    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
                                                                    "WHERE dictations_fts MATCH ?" PARLINO_FILTER_RANGE(
                                                                        "f.rowid") " ORDER BY f.rowid DESC";
enum SearchColumn {
  kSeq,
  kDone,
  kAppNameColumn,
  kInWindow,
  kIdColumn,
  kCreatedAtColumn,
  kDurationColumn,
  kFinalType,
  kRawType,
  kFinalText,
  kRawTextColumn
};

// Binds: the FTS5 expression, at most, from (inclusive), windowed,
// since. The rows `searchSeqs` gives, without the limit: the caller checks
// the app on each and stops at its limit.
inline constexpr const char* searchFiltered =
    "SELECT d.seq, d.app_name\n"
    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND d.status = 'done'" PARLINO_FILTER_RANGE(
        "f.rowid") " AND " PARLINO_IN_WINDOW("d.") "\nORDER BY f.rowid DESC";
enum FilteredColumn { kFilteredSeq, kFilteredAppName };

// Binds: the FTS5 expression, limit. The seq of each row `search` gives.
inline constexpr const char* searchSeqs =
    "SELECT d.seq\n"
    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND d.status = 'done'\n"
    "ORDER BY f.rowid DESC LIMIT ?";

// Binds: the FTS5 expression. Whether any finished dictation holds it.
inline constexpr const char* searchOccurs =
    "SELECT 1 FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND d.status = 'done' LIMIT 1";

// Binds: the segment after which to look. The index's next segment and the
// page its last key lies on; the index keys every segment by its first key on
// each page.
inline constexpr const char* indexSegment =
    "SELECT segid, pgno FROM dictations_fts_idx WHERE segid = "
    "(SELECT min(segid) FROM dictations_fts_idx WHERE segid > ?) ORDER BY term DESC LIMIT 1";

// Binds: segment, key. The page of that segment holding the last key before `key`.
inline constexpr const char* indexPageBefore =
    "SELECT pgno FROM dictations_fts_idx WHERE segid = ? AND term < ? ORDER BY term DESC LIMIT 1";

// Binds: segment, key. The first page of that segment starting at or after `key`.
inline constexpr const char* indexPageFrom =
    "SELECT pgno FROM dictations_fts_idx WHERE segid = ? AND term >= ? ORDER BY term LIMIT 1";

// Binds: nothing. Changes whenever another connection commits, so what was
// read of the index's layout is still true while it stays the same.
inline constexpr const char* dataVersion = "PRAGMA data_version";

// Binds: nothing. The full-text table's declaration.
inline constexpr const char* ftsDeclaration =
    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'dictations_fts' COLLATE NOCASE";

#undef PARLINO_FILTER_RANGE
#undef PARLINO_IN_WINDOW
#undef PARLINO_TEXTS

}  // namespace parlino::statements
