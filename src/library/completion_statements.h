#pragma once

namespace parlino::statements {

// The statements that complete a dictation's id as a person types it. Each
// range of the form `id >= :lowN AND id < :highN` holds ids from one of the
// ranges idPrefixRanges makes (id_prefix.h): the first eight hold the ASCII
// case variants of what was typed, the last one its upper-cased form. They
// stand in `OR`, so SQLite reads each range from the index on id and counts a
// row found by two of them once.

// Binds: the ranges, most. How many rows the ranges hold, up to `most`, read
// from the index on id alone: whether the matches are few enough to be
// gathered from it and sorted, or so many that reading the newest rows finds
// a page of them sooner.
inline constexpr const char* idCandidates = R"sql(
SELECT count(*) FROM (SELECT 1 FROM dictations
WHERE id >= :low0 AND id < :high0 OR id >= :low1 AND id < :high1
   OR id >= :low2 AND id < :high2 OR id >= :low3 AND id < :high3
   OR id >= :low4 AND id < :high4 OR id >= :low5 AND id < :high5
   OR id >= :low6 AND id < :high6 OR id >= :low7 AND id < :high7
   OR id >= :low8 AND id < :high8
LIMIT :most))sql";

// Binds: the ranges, typed, upper. The seq and id of every finished
// dictation with some text (as the listings show them) whose id begins with
// `typed`, ASCII letters in any case (SQLite's lower() folds only A to Z, as
// get_dictation's second lookup does), or with `upper`, the typed value
// upper-cased (as its first lookup does), in no order: the caller sorts them.
inline constexpr const char* idsInRanges = R"sql(
SELECT seq, id FROM dictations
WHERE (id >= :low0 AND id < :high0 OR id >= :low1 AND id < :high1
    OR id >= :low2 AND id < :high2 OR id >= :low3 AND id < :high3
    OR id >= :low4 AND id < :high4 OR id >= :low5 AND id < :high5
    OR id >= :low6 AND id < :high6 OR id >= :low7 AND id < :high7
    OR id >= :low8 AND id < :high8)
  AND status = 'done'
  AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)
  AND (lower(substr(id, 1, length(:typed))) = lower(:typed)
    OR substr(id, 1, length(:upper)) = :upper))sql";
enum IdsInRangesColumn { kRangeSeq, kRangeId };

// Binds: typed, upper, limit. The same ids, newest first, read from the
// newest row down until `limit` of them are found: the whole table when
// fewer match.
inline constexpr const char* idsNewestFirst = R"sql(
SELECT id FROM dictations
WHERE status = 'done'
  AND (typeof(raw_text) <> 'null' OR nullif(final_text, '') IS NOT NULL)
  AND (lower(substr(id, 1, length(:typed))) = lower(:typed)
    OR substr(id, 1, length(:upper)) = :upper)
ORDER BY seq DESC LIMIT :limit)sql";

}  // namespace parlino::statements
