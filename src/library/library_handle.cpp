#include "library/library_handle.h"

#include <sys/stat.h>

namespace parlino {

std::optional<LibraryHandle::FileState> LibraryHandle::stateOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  constexpr int64_t kNano = 1'000'000'000;
  return FileState{.device = info.st_dev,
                   .inode = info.st_ino,
                   .size = info.st_size,
                   .modified = info.st_mtim.tv_sec * kNano + info.st_mtim.tv_nsec,
                   .changed = info.st_ctim.tv_sec * kNano + info.st_ctim.tv_nsec,
                   .regular = S_ISREG(info.st_mode)};
}

Library& LibraryHandle::open() {
  const auto file = stateOf(path_);
  if (!file || !file->regular) {
    library_.reset();
    throw openFailure(path_);
  }
  const std::string walPath = path_ + "-wal";
  // A connection opened immutable does not look at the -wal itself, so a
  // writer that has started since is noticed here.
  if (library_ && *file == opened_ && (!library_->immutable() || stateOf(walPath) == openedWal_)) {
    return *library_;
  }
  // The old connection goes first: never two open at once.
  library_.reset();
  opened_ = *file;
  openedWal_ = stateOf(walPath);
  library_.emplace(path_);
  return *library_;
}

}  // namespace parlino
