#include "library/library_handle.h"

#include <sys/stat.h>

namespace parlino {

namespace {

// Darwin names the nanosecond times of struct stat differently.
#ifdef __APPLE__
const timespec& modifiedTime(const struct stat& info) {
  return info.st_mtimespec;
}
const timespec& changedTime(const struct stat& info) {
  return info.st_ctimespec;
}
#else
const timespec& modifiedTime(const struct stat& info) {
  return info.st_mtim;
}
const timespec& changedTime(const struct stat& info) {
  return info.st_ctim;
}
#endif

int64_t nanoseconds(const timespec& time) {
  constexpr int64_t kNano = 1'000'000'000;
  return static_cast<int64_t>(time.tv_sec) * kNano + time.tv_nsec;
}

}  // namespace

std::optional<LibraryHandle::FileState> LibraryHandle::stateOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileState{.device = info.st_dev,
                   .inode = info.st_ino,
                   .size = info.st_size,
                   .modified = nanoseconds(modifiedTime(info)),
                   .changed = nanoseconds(changedTime(info)),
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
  if (!(*file == opened_)) facts_ = SchemaFacts{};
  opened_ = *file;
  openedWal_ = stateOf(walPath);
  library_.emplace(path_, SearchTuning{}, &facts_, synonyms_);
  return *library_;
}

}  // namespace parlino
