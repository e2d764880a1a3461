#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "library/library.h"

namespace parlino {

// The process's one way to the library: the path, and the connection while
// tool calls keep coming. A failed open is not remembered, so the next call
// tries again and finds a library that has appeared in the meantime.
class LibraryHandle {
 public:
  // `synonyms`, when given, outlives the handle: the process's table of words
  // of the same meaning, which every Library it opens reads through.
  explicit LibraryHandle(std::string path, Synonyms* synonyms = nullptr)
      : path_(std::move(path)), synonyms_(synonyms) {}

  const std::string& path() const { return path_; }

  // The open library. It is opened now when it is not open, or when the file
  // at the path is no longer the one it opened (replaced, restored in place,
  // deleted and made again), so every answer comes from the current file.
  // Throws MCPError::library when there is no regular file to open: a FIFO or
  // a device would block the open, a directory is never a library.
  Library& open();

  // Lets the connection go, and with it every file of the library it held.
  // Called as soon as no request is waiting: held open, the connection keeps
  // the app's -wal alive, and a library the app renames over the old one
  // would meet the old log when the app opens it again.
  void close() { library_.reset(); }

  // The open library's work left for when no request waits (Library's
  // useIdleTime); nothing when it is not open.
  void useIdleTime(const std::function<bool()>& stop) {
    if (library_) library_->useIdleTime(stop);
  }

 private:
  // What tells one state of a file from another. The change time catches a
  // copy made in place that keeps the size and sets the modification time back.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;
    bool regular = false;
    bool operator==(const FileState&) const = default;
  };
  // Nothing when there is no file at `path`.
  static std::optional<FileState> stateOf(const std::string& path);

  std::string path_;
  Synonyms* synonyms_;
  // What the connections to one state of the file have learnt of its schema,
  // kept while the file stays as it was when they were read: a call made on
  // its own opens the library again, and need not look them up again. The
  // Library keeps them only for the schema's version it finds.
  SchemaFacts facts_;
  // Destroyed before the facts it fills in.
  std::optional<Library> library_;
  // Taken before the connection opened, so a change while it opened shows as
  // a change on the next call rather than going unseen.
  FileState opened_;
  std::optional<FileState> openedWal_;
};

}  // namespace parlino
