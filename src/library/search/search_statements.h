#pragma once

namespace parlino::statements {

// The search's fixed statements. The fast ones rely on the full-text table's
// declaration having been checked to index final_text and raw_text of
// dictations by seq.

#define PARLINO_SEARCH_ROW "SELECT seq, status = 'done', final_text, raw_text FROM dictations "

// Binds: nothing. The newest rows first, with the texts the index was made
// from, for checking the words against them. Unbounded rather than "seq < the
// largest integer", which would skip a row holding that very seq.
inline constexpr const char* searchNewest = PARLINO_SEARCH_ROW "ORDER BY seq DESC";

// Binds: below (exclusive), always the seq of a row already read. As
// searchNewest, from there on down.
inline constexpr const char* searchOlder = PARLINO_SEARCH_ROW "WHERE seq < ? ORDER BY seq DESC";

#undef PARLINO_SEARCH_ROW

// Binds: the FTS5 expression, below (exclusive). The rows that the most
// telling words match, newest first, with the texts to check the others.
inline constexpr const char* searchDriven =
    "SELECT f.rowid, d.status = 'done', d.final_text, d.raw_text\n"
    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND f.rowid < ? ORDER BY f.rowid DESC";
enum SearchColumn { kSeq, kDone, kFinalText, kRawTextColumn };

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

}  // namespace parlino::statements
