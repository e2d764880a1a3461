#pragma once

namespace parlino::statements {

// The statements that complete a dictation's id as a person types it. An id
// matches when it begins with `typed`, ASCII letters in any case (SQLite's
// lower() folds only A to Z, as get_dictation's second lookup does), or with
// `upper`, the typed value upper-cased (as its first lookup does); only
// finished dictations with some text (those the listings show) are offered.

// Binds: typed, upper. Every dictation newest first, its id and whether it
// is offered: the caller counts the rows it reads and stops where it likes.
inline constexpr const char* idsNewestFirst = R"sql(
SELECT id,
       status = 'done'
       AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)
       AND (lower(substr(id, 1, length(:typed))) = lower(:typed)
            OR substr(id, 1, length(:upper)) = :upper)
FROM dictations ORDER BY seq DESC)sql";
enum IdsNewestFirstColumn { kNewestId, kNewestOffered };

// The seq of every dictation, in any state, whose id lies in one range
// `id >= :low AND id < :high` of idPrefixRanges (id_prefix.h) and matches,
// read from the index on id alone. Each range is read on its own, so that the
// index answers the match as well (an `OR` of the ranges would make SQLite
// read every row they hold from the table); two ranges may hold the same row,
// so the caller keeps each seq once. Needs seq to be the rowid, which the
// index holds beside each id.
inline constexpr const char* idSeqsInRange = R"sql(
SELECT seq FROM dictations WHERE id >= :low AND id < :high
  AND (lower(substr(id, 1, length(:typed))) = lower(:typed)
    OR substr(id, 1, length(:upper)) = :upper))sql";

// Binds: seq. The id of that dictation when it is finished and has some text.
inline constexpr const char* offeredIdBySeq = R"sql(
SELECT id FROM dictations
WHERE seq = :seq AND status = 'done'
  AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL))sql";

}  // namespace parlino::statements
