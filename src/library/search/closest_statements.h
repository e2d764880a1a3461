#pragma once

namespace parlino::statements {

// The closest matches' statements. Like the fast search's, they rely on the
// full-text table's declaration having been checked to index final_text and
// raw_text of dictations by seq.

// Binds: the FTS5 expression (each content word's forms, OR'd), below
// (exclusive); closestRankedSince also the earliest created_at. Finished rows
// best first by bm25 over both columns, newest first among equals; FTS5
// scores only the rows the expression matches, which the rare words keep few.
#define PARLINO_CLOSEST_RANKED_HEAD                              \
  "SELECT f.rowid, d.created_at, d.app_name\n"                   \
  "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n" \
  "WHERE dictations_fts MATCH ?1 AND f.rowid < ?2 AND d.status = 'done'"
inline constexpr const char* closestRanked =
    PARLINO_CLOSEST_RANKED_HEAD "\nORDER BY f.rank, f.rowid DESC";
inline constexpr const char* closestRankedSince =
    PARLINO_CLOSEST_RANKED_HEAD " AND d.created_at >= ?3\nORDER BY f.rank, f.rowid DESC";
#undef PARLINO_CLOSEST_RANKED_HEAD
enum ClosestRankedColumn { kRankedSeq, kRankedCreatedAt, kRankedAppName };

// Binds: below (exclusive), how many rows. The newest rows with the texts to
// check the words against, for when every word is too common to rank by.
inline constexpr const char* closestNewest =
    "SELECT seq, status = 'done', final_text, raw_text, created_at, app_name FROM dictations\n"
    "WHERE seq < ? ORDER BY seq DESC LIMIT ?";
enum ClosestNewestColumn {
  kNewestSeq,
  kNewestDone,
  kNewestFinalText,
  kNewestRawText,
  kNewestCreatedAt,
  kNewestAppName
};

// The index's terms with the rows holding each, read through a table of
// FTS5's vocabulary in the temporary schema, which even an immutable
// connection may create; the library itself is never written.
inline constexpr const char* closestVocabulary =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.parlino_closest_vocabulary "
    "USING fts5vocab('main', 'dictations_fts', 'row')";

// Binds: the lowest term, the first term past the range. The terms between,
// with the number of rows holding each.
inline constexpr const char* closestTerms =
    "SELECT term, doc FROM temp.parlino_closest_vocabulary WHERE term >= ? AND term < ?";

}  // namespace parlino::statements
