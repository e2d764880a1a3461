#pragma once

namespace parlino::statements {

// The closest matches' statements. Like the fast search's, they rely on the
// full-text table's declaration having been checked to index final_text and
// raw_text of dictations by seq.

// The best :limit rows by bm25 over both columns of :expression (each
// content word's forms, OR'd), at most :at_most, newest first among equals,
// scored on the full-text table alone: joining each match to its row before
// the sort costs twice the scoring itself, so only the rows that come out
// first are read, by closestRow.
inline constexpr const char* closestRanked = R"sql(
SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH :expression AND rowid <= :at_most
ORDER BY rank, rowid DESC LIMIT :limit)sql";

// The rows holding every content word (:expression: each word's forms OR'd,
// the words AND'd), at most :at_most, newest first: FTS5 serves rowid order
// itself, so the newest come without reading the rest.
inline constexpr const char* closestHolding = R"sql(
SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH :expression AND rowid <= :at_most
ORDER BY rowid DESC)sql";

// Whether the row :seq is finished and inside the filter's range and window
// (made through statements::filtered), and its app, which the filter checks.
inline constexpr const char* closestRow = R"sql(
SELECT status = 'done' AND seq {range} AND {window}, app_name FROM dictations WHERE seq = :seq)sql";
namespace closestRowColumn {
enum Column { kShown, kAppName };
}  // namespace closestRowColumn

// The id of the row :seq and the first :text_bytes bytes of the text an
// answer shows of it, for telling near-copies apart (near_copies).
inline constexpr const char* closestFoldText = R"sql(
SELECT id, substr(CAST(coalesce(nullif(final_text, ''), raw_text) AS BLOB), 1, :text_bytes)
FROM dictations WHERE seq = :seq)sql";
namespace foldTextRow {
enum Column { kId, kText };
}  // namespace foldTextRow

// The newest :limit rows of the filter's range (made through
// statements::filtered), with the types of the texts to check the words in,
// for when every word is too common to rank by.
inline constexpr const char* closestNewest = R"sql(
SELECT seq, status = 'done' AND {window}, typeof(final_text), typeof(raw_text), app_name
FROM dictations
WHERE seq {range} ORDER BY seq DESC LIMIT :limit)sql";
namespace newestRow {
enum Column { kSeq, kShown, kFinalType, kRawType, kAppName };
}  // namespace newestRow

// The app names of the newest :limit rows, for the share of rows made in an
// app of a kind a question names.
inline constexpr const char* closestNewestApps = R"sql(
SELECT app_name FROM dictations ORDER BY seq DESC LIMIT :limit)sql";
namespace newestAppRow {
enum Column { kAppName };
}  // namespace newestAppRow

// The function, made by the ranking over the connection's FTS5, that gives
// the instances of the matched phrase in a row, or hands over all its rows
// with their instances.
inline constexpr const char* kInstancesFunction = "parlino_instances";

// Each row :phrase matches, in seq order, with the instances of the phrase
// in the row.
inline constexpr const char* closestPhraseRows = R"sql(
SELECT rowid, parlino_instances(dictations_fts) FROM dictations_fts
WHERE dictations_fts MATCH :phrase ORDER BY rowid)sql";
namespace phraseRow {
enum Column { kSeq, kInstances };
}  // namespace phraseRow

// The same rows, handed to :rows by one call of the function on the first
// row, which walks them all through FTS5's own interface.
inline constexpr const char* closestPhraseWalk = R"sql(
SELECT parlino_instances(dictations_fts, :rows) FROM dictations_fts
WHERE dictations_fts MATCH :phrase LIMIT 1)sql";

// FTS5's record of the table's totals: the rows, then the tokens of each
// column, as varints.
inline constexpr const char* closestTotals = R"sql(
SELECT block FROM dictations_fts_data WHERE id = 1)sql";

// The size in tokens of the row :seq, column by column, as varints; the
// table is there unless the index was declared without row sizes.
inline constexpr const char* closestRowSize = R"sql(
SELECT sz FROM dictations_fts_docsize WHERE id = :seq)sql";

// FTS5's record of the index's structure: its segments, rewritten by every
// write to the index.
inline constexpr const char* closestStructure = R"sql(
SELECT block FROM dictations_fts_data WHERE id = 10)sql";

// The aggregate, made by row_sizes, that keeps the size of every row after
// :after in the object :sizes points to (of the type kRowSizesPointer
// names), as closestRowSize gives it: in one pass inside SQLite, in rowid
// order, without a step of the statement for each row.
inline constexpr const char* kRowSizesFunction = "parlino_row_sizes";
inline constexpr const char* kRowSizesPointer = "parlino_row_sizes";
inline constexpr const char* closestRowSizes = R"sql(
SELECT parlino_row_sizes(:sizes, id, sz) FROM dictations_fts_docsize WHERE id > :after)sql";

// The index's terms with the rows holding each, read through a table of
// FTS5's vocabulary in the temporary schema, which even an immutable
// connection may create; the library itself is never written.
inline constexpr const char* closestVocabulary = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS temp.parlino_closest_vocabulary
USING fts5vocab('main', 'dictations_fts', 'row'))sql";

// The terms from :lowest up to (not including) :past, with the number of
// rows holding each; FTS5 seeks to the lowest and reads the entries of every
// term on the way, to count their rows.
inline constexpr const char* closestTerms = R"sql(
SELECT term, doc FROM temp.parlino_closest_vocabulary WHERE term >= :lowest AND term < :past)sql";
namespace termRow {
enum Column { kTerm, kRows };
}  // namespace termRow

// The number of rows holding :term, none when it is not a term.
inline constexpr const char* closestTermRows = R"sql(
SELECT doc FROM temp.parlino_closest_vocabulary WHERE term = :term)sql";

// Of the newest :rows rows holding :phrase (a term as an FTS5 phrase): how
// many there are, and how many of them are finished.
inline constexpr const char* closestTermFinished = R"sql(
  SELECT count(*), total(done) FROM (
    SELECT d.status = 'done' AS done
    FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid
    WHERE dictations_fts MATCH :phrase ORDER BY f.rowid DESC LIMIT :rows))sql";
namespace termFinishedRow {
enum Column { kCounted, kDone };
}  // namespace termFinishedRow

}  // namespace parlino::statements
