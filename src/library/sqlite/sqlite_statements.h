#pragma once

namespace parlino::sqlite::statements {

// The statements the SQLite layer runs of itself: about the connection and
// SQLite's own interfaces, never about what the library stores.

// The library's text encoding: "UTF-8", or one of the UTF-16 forms, whose
// texts SQLite converts when it hands them out.
inline constexpr const char* encoding = "PRAGMA encoding";
namespace encodingRow {
enum Column { kEncoding };
}  // namespace encodingRow

// FTS5 hands out its API only through a parameter bound as a pointer of the
// type "fts5_api_ptr".
inline constexpr const char* fts5Api = "SELECT fts5(:api)";

inline constexpr const char* begin = "BEGIN";
inline constexpr const char* commit = "COMMIT";

}  // namespace parlino::sqlite::statements
