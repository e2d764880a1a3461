#pragma once

#include <optional>
#include <string>

#include "library/mcp_error.h"

namespace parlino::sqlite {

// The name of the VFS the library is opened through: SQLite's default one,
// except that every file it opens for the library (the database, its -wal,
// -shm and -journal) is opened without blocking and refused unless the
// opened descriptor is a regular file. A FIFO or a device at one of those
// paths would otherwise block the open, or the first read, for ever.
// Registered on first use.
const char* regularFileVfs();

// The path of the last file refused on this thread since the last call, so
// that an error can name it; taking it clears it.
std::optional<std::string> takeRefusedFile();

// The error for a library whose file at `path` was refused: "Could not read
// the Parlino library: PATH is not a regular file."
MCPError notARegularFile(const std::string& path, int sqliteCode);

}  // namespace parlino::sqlite
