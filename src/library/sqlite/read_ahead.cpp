#include "library/sqlite/read_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace parlino::sqlite {

namespace {

// Reads in a row, each starting where the one before ended (or ending where
// it started), before any is read ahead: the few pages of an index or of the
// schema that happen to lie in order are read as asked, and only a long chain
// pays for the larger read.
constexpr int kSequentialReads = 4;
// The first read ahead, in bytes; each further one in the same run doubles,
// up to the largest, which bounds the memory a connection holds for it.
constexpr int64_t kFirstWindow = 32 * 1024;
constexpr int64_t kLargestWindow = 512 * 1024;

// A main database file: SQLite's handle first (the address SQLite knows),
// then what was read ahead. The inner VFS's own file lies after it, in the
// same allocation.
struct ReadAheadFile {
  sqlite3_file base;
  // The inner file's methods with reads ahead: files of one VFS may have
  // different ones (a file opened without locks has no shared memory).
  sqlite3_io_methods methods{};
  sqlite3_file* inner = nullptr;
  std::unique_ptr<char[]> buffer;
  int64_t window = 0;  // bytes the buffer can hold
  int64_t start = 0;   // offset of the buffer's first byte
  int64_t held = 0;    // bytes in the buffer; 0: nothing read ahead
  int64_t next = -1;   // where the last read ended
  int64_t last = -1;   // where it started
  int run = 0;         // reads in a row that started where the one before ended
  int backRun = 0;     // reads in a row that ended where the one before started

  void forget() {
    held = 0;
    next = -1;
    last = -1;
    run = 0;
    backRun = 0;
  }
  bool holds(int64_t offset, int amount) const {
    return held > 0 && offset >= start && offset + amount <= start + held;
  }
};

constexpr size_t alignedUp(size_t size) {
  constexpr size_t kAlign = alignof(std::max_align_t);
  return (size + kAlign - 1) / kAlign * kAlign;
}

ReadAheadFile& self(sqlite3_file* file) {
  return *reinterpret_cast<ReadAheadFile*>(file);
}
sqlite3_file* innerOf(sqlite3_file* file) {
  return self(file).inner;
}
const sqlite3_io_methods& methodsOf(sqlite3_file* file) {
  return *innerOf(file)->pMethods;
}
// What the inner file does, after forgetting what was read ahead.
sqlite3_file* changing(sqlite3_file* file) {
  self(file).forget();
  return innerOf(file);
}

// Reads `bytes` at `from` into the buffer, growing it as needed; false when
// that fails (near the end of the file the window reads short).
bool fillWindow(ReadAheadFile& f, int64_t from, int64_t bytes) {
  if (bytes > f.window) {
    f.buffer.reset(new (std::nothrow) char[static_cast<size_t>(bytes)]);
    f.window = f.buffer ? bytes : 0;
  }
  f.held = 0;
  sqlite3_file* inner = f.inner;
  if (!f.buffer ||
      inner->pMethods->xRead(inner, f.buffer.get(), static_cast<int>(bytes), from) != SQLITE_OK) {
    return false;
  }
  f.start = from;
  f.held = bytes;
  return true;
}

int readFile(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  ReadAheadFile& f = self(file);
  sqlite3_file* inner = f.inner;
  const int64_t end = offset + amount;
  f.run = offset == f.next ? f.run + 1 : 0;
  f.backRun = end == f.last ? f.backRun + 1 : 0;
  f.next = end;
  f.last = offset;
  if (f.holds(offset, amount)) {
    std::memcpy(out, f.buffer.get() + (offset - f.start), static_cast<size_t>(amount));
    return SQLITE_OK;
  }
  if (amount <= 0 || amount > kFirstWindow)
    return inner->pMethods->xRead(inner, out, amount, offset);
  // Each window read in the same run doubles the one before. A chain of
  // pages taken from the free list often runs down the file, not up.
  bool filled = false;
  if (f.run >= kSequentialReads) {
    const int64_t window = f.held > 0 && f.start + f.held == offset
                               ? std::min(2 * f.held, kLargestWindow)
                               : kFirstWindow;
    filled = fillWindow(f, offset, window);
  } else if (f.backRun >= kSequentialReads) {
    const int64_t window =
        f.held > 0 && f.start == end ? std::min(2 * f.held, kLargestWindow) : kFirstWindow;
    const int64_t from = std::max<int64_t>(0, end - window);
    filled = fillWindow(f, from, end - from);
  }
  // Otherwise, or where the window failed, the read as asked says what
  // SQLite should hear.
  if (!filled) return inner->pMethods->xRead(inner, out, amount, offset);
  std::memcpy(out, f.buffer.get() + (offset - f.start), static_cast<size_t>(amount));
  return SQLITE_OK;
}

int closeFile(sqlite3_file* file) {
  sqlite3_file* inner = innerOf(file);
  const int rc = inner->pMethods->xClose(inner);
  self(file).~ReadAheadFile();
  return rc;
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xWrite(inner, data, amount, offset);
}
int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xTruncate(inner, size);
}
int syncFile(sqlite3_file* file, int flags) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xSync(inner, flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
  return methodsOf(file).xFileSize(innerOf(file), size);
}
int lockFile(sqlite3_file* file, int level) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xLock(inner, level);
}
int unlockFile(sqlite3_file* file, int level) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xUnlock(inner, level);
}
int checkReservedLock(sqlite3_file* file, int* out) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xCheckReservedLock(inner, out);
}
int fileControl(sqlite3_file* file, int op, void* argument) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xFileControl(inner, op, argument);
}
int sectorSize(sqlite3_file* file) {
  return methodsOf(file).xSectorSize(innerOf(file));
}
int deviceCharacteristics(sqlite3_file* file) {
  return methodsOf(file).xDeviceCharacteristics(innerOf(file));
}
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xShmMap(inner, region, size, extend, out);
}
int shmLock(sqlite3_file* file, int offset, int count, int flags) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xShmLock(inner, offset, count, flags);
}
void shmBarrier(sqlite3_file* file) {
  sqlite3_file* inner = changing(file);
  inner->pMethods->xShmBarrier(inner);
}
int shmUnmap(sqlite3_file* file, int deleteFlag) {
  sqlite3_file* inner = changing(file);
  return inner->pMethods->xShmUnmap(inner, deleteFlag);
}
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return methodsOf(file).xFetch(innerOf(file), offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return methodsOf(file).xUnfetch(innerOf(file), offset, page);
}

// The methods for a main database file whose inner file has `inner`: only
// those the inner file offers.
sqlite3_io_methods methodsOver(const sqlite3_io_methods& inner) {
  sqlite3_io_methods methods{};
  methods.iVersion = std::min(inner.iVersion, 3);
  methods.xClose = &closeFile;
  methods.xRead = &readFile;
  methods.xWrite = &writeFile;
  methods.xTruncate = &truncateFile;
  methods.xSync = &syncFile;
  methods.xFileSize = &fileSize;
  methods.xLock = &lockFile;
  methods.xUnlock = &unlockFile;
  methods.xCheckReservedLock = &checkReservedLock;
  methods.xFileControl = &fileControl;
  methods.xSectorSize = &sectorSize;
  methods.xDeviceCharacteristics = &deviceCharacteristics;
  if (methods.iVersion >= 2) {
    methods.xShmMap = inner.xShmMap != nullptr ? &shmMap : nullptr;
    methods.xShmLock = inner.xShmLock != nullptr ? &shmLock : nullptr;
    methods.xShmBarrier = inner.xShmBarrier != nullptr ? &shmBarrier : nullptr;
    methods.xShmUnmap = inner.xShmUnmap != nullptr ? &shmUnmap : nullptr;
  }
  if (methods.iVersion >= 3) {
    methods.xFetch = inner.xFetch != nullptr ? &fetch : nullptr;
    methods.xUnfetch = inner.xUnfetch != nullptr ? &unfetch : nullptr;
  }
  return methods;
}

}  // namespace

int readAheadFileSize(const sqlite3_vfs* inner) {
  return static_cast<int>(alignedUp(sizeof(ReadAheadFile)) + static_cast<size_t>(inner->szOsFile));
}

int openWithReadAhead(sqlite3_vfs* inner, sqlite3_filename name, sqlite3_file* file, int flags,
                      int* outFlags) {
  // Any other file is the inner VFS's own, at the address SQLite gave.
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) return inner->xOpen(inner, name, file, flags, outFlags);
  auto* innerFile = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) +
                                                    alignedUp(sizeof(ReadAheadFile)));
  file->pMethods = nullptr;
  innerFile->pMethods = nullptr;
  const int rc = inner->xOpen(inner, name, innerFile, flags, outFlags);
  if (rc != SQLITE_OK) {
    // A file whose open failed is closed only when it has methods.
    if (innerFile->pMethods != nullptr) innerFile->pMethods->xClose(innerFile);
    return rc;
  }
  auto* readAhead = new (file) ReadAheadFile{};
  readAhead->inner = innerFile;
  readAhead->methods = methodsOver(*innerFile->pMethods);
  readAhead->base.pMethods = &readAhead->methods;
  return SQLITE_OK;
}

}  // namespace parlino::sqlite
