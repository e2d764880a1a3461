#pragma once

// Statements as they were first written, kept only to hold the faster ones
// that replaced them against: the tests compare their rows, the benchmark
// their speed.
namespace parlino::original_statements {

// Binds: the FTS5 expression, limit. Ordered by d.seq: SQLite collects and
// sorts every match before the limit applies.
inline constexpr const char* searchBySeq =
    "SELECT d.id, d.created_at, coalesce(nullif(d.final_text, ''), d.raw_text), d.raw_text, "
    "d.app_name, d.duration\n"
    "FROM dictations_fts f JOIN dictations d ON d.seq = f.rowid\n"
    "WHERE dictations_fts MATCH ? AND d.status = 'done'\n"
    "ORDER BY d.seq DESC LIMIT ?";

// Binds: limit. Compares final_text with '' on every row, which reads a text
// of megabytes whole only to find it is not empty.
inline constexpr const char* recent =
    "SELECT id, created_at, coalesce(nullif(final_text, ''), raw_text), raw_text, app_name, "
    "duration FROM dictations WHERE status = 'done' AND coalesce(nullif(final_text, ''), "
    "raw_text) IS NOT NULL ORDER BY seq DESC LIMIT ?";

}  // namespace parlino::original_statements
