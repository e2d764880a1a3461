#pragma once

#include <sqlite3.h>

namespace parlino::sqlite {

// Read-ahead for the library's database file, under the VFS that opens it.
//
// A text of megabytes lies on a chain of overflow pages, and a column stored
// after it (app_name, status) is reached only by following that chain, page
// by page: a thousand reads of one page for each 4 MB. A chain written in one
// go lies in consecutive pages, so when a read starts where the one before
// ended, the pages after it are read in the same call, and the next reads are
// copies.
//
// What was read ahead is forgotten at every lock, unlock, shared-memory lock,
// write and file control: SQLite takes a lock (or, in write-ahead-log mode, a
// read mark in the -shm) at the start of each read transaction, and within one
// the pages it reads from the database file do not change; a checkpoint only
// writes pages a reader takes from the log. So nothing read ahead outlives the
// transaction it was read in.

// The bytes SQLite must give each file of a VFS over `inner` that opens
// files with openWithReadAhead.
int readAheadFileSize(const sqlite3_vfs* inner);

// Opens `name` through `inner` into `file`, which has readAheadFileSize
// bytes; a main database file gets read-ahead, every other file is `inner`'s
// own.
int openWithReadAhead(sqlite3_vfs* inner, sqlite3_filename name, sqlite3_file* file, int flags,
                      int* outFlags);

}  // namespace parlino::sqlite
