#include "library/sqlite/regular_file_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "library/sqlite/read_ahead.h"
#include "text/utf8.h"

namespace parlino::sqlite {

// Overview: SQLite's unix VFS opens the database, -wal and -journal in its
// xOpen, but the -shm inside xShmMap, which a VFS built over it never sees;
// all of them go through one entry of its table of system calls, "open". So
// the check sits there, where it sees every descriptor as it is made: the
// file is opened with O_NONBLOCK (a FIFO then opens at once instead of
// waiting for a writer), fstat on that descriptor says what it is, and only
// a regular file is kept, with O_NONBLOCK cleared for normal I/O. Checking
// the descriptor rather than the path leaves no moment in which the path can
// be swapped for something else.
//
// Details: that table is shared by every unix VFS in the process, so the
// check applies only to opens made inside the xOpen of this VFS, and to -shm
// files, which are never anything but SQLite's shared memory. Everything else
// SQLite opens (the folder it syncs after a write, /dev/urandom for its seed)
// passes untouched.

namespace {

using OpenCall = int (*)(const char*, int, int);

OpenCall originalOpen = nullptr;
sqlite3_vfs* defaultVfs = nullptr;
sqlite3_vfs checkedVfs;

thread_local int insideOpen = 0;
thread_local std::optional<std::string> refused;

bool isSharedMemoryFile(std::string_view path) {
  return path.ends_with("-shm");
}

int checkedOpen(const char* path, int flags, int mode) {
  if (insideOpen == 0 && !isSharedMemoryFile(path)) return originalOpen(path, flags, mode);
  const int fd = originalOpen(path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return fd;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    refused = path;
    errno = ENXIO;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int openFile(sqlite3_vfs* /*vfs*/, sqlite3_filename name, sqlite3_file* file, int flags,
             int* outFlags) {
  ++insideOpen;
  const int rc = openWithReadAhead(defaultVfs, name, file, flags, outFlags);
  --insideOpen;
  return rc;
}

sqlite3_vfs* registerVfs() {
  defaultVfs = sqlite3_vfs_find(nullptr);
  if (defaultVfs == nullptr || defaultVfs->iVersion < 3 || defaultVfs->xGetSystemCall == nullptr) {
    throw std::runtime_error("SQLite has no default VFS with replaceable system calls");
  }
  originalOpen = reinterpret_cast<OpenCall>(defaultVfs->xGetSystemCall(defaultVfs, "open"));
  if (originalOpen == nullptr ||
      defaultVfs->xSetSystemCall(
          defaultVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&checkedOpen)) != SQLITE_OK) {
    throw std::runtime_error("SQLite's default VFS does not let its open call be replaced");
  }
  checkedVfs = *defaultVfs;
  checkedVfs.zName = "parlino-regular-files";
  checkedVfs.pNext = nullptr;
  checkedVfs.xOpen = &openFile;
  checkedVfs.szOsFile = readAheadFileSize(defaultVfs);
  sqlite3_vfs_register(&checkedVfs, 0);
  return &checkedVfs;
}

}  // namespace

const char* regularFileVfs() {
  // SQLite's table of VFSes and its system calls belong to the whole process
  // and outlive every connection, so the VFS is registered once, on first
  // use, rather than made in main: a Library opened by a test or by --check
  // needs it just as the server does. The statics' initialization is
  // thread-safe.
  static const sqlite3_vfs* const vfs = registerVfs();
  return vfs->zName;
}

std::optional<std::string> takeRefusedFile() {
  return std::exchange(refused, std::nullopt);
}

MCPError notARegularFile(const std::string& path, int sqliteCode) {
  return MCPError::library("Could not read the Parlino library: " + sanitizeUtf8(path) +
                               " is not a regular file. Remove it, or ask the app to restore it.",
                           sqliteCode);
}

}  // namespace parlino::sqlite
