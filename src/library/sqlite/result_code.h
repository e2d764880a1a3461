#pragma once

#include <sqlite3.h>

namespace parlino::sqlite {

// What a failure was, told from SQLite's result code rather than its message,
// which is worded for people and may change between versions. Each takes a
// primary or an extended code.
inline int primaryCode(int code) {
  return code & 0xFF;
}

// Another connection holds a lock: the same read may work a moment later.
inline bool isLock(int code) {
  return primaryCode(code) == SQLITE_BUSY || primaryCode(code) == SQLITE_LOCKED;
}

// What a read-only connection answers when it cannot use the write-ahead log:
// it may not create the -shm file (read-only), or may not open the one there
// is (cannot open).
inline bool cannotUseWal(int code) {
  return primaryCode(code) == SQLITE_READONLY || primaryCode(code) == SQLITE_CANTOPEN;
}

inline bool isNotADatabase(int code) {
  return primaryCode(code) == SQLITE_NOTADB;
}

inline bool isCorrupt(int code) {
  return primaryCode(code) == SQLITE_CORRUPT;
}

// A statement that does not fit the schema: a missing table or column.
inline bool isSchemaMismatch(int code) {
  return primaryCode(code) == SQLITE_ERROR;
}

}  // namespace parlino::sqlite
