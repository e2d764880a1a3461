#pragma once

#include <optional>
#include <string>

#include "library/library.h"

namespace parlino {

// The process's one way to the library: the path, and the connection once a
// tool call has opened it. A failed open is not remembered, so the next call
// tries again and finds a library that has appeared in the meantime.
class LibraryHandle {
 public:
  explicit LibraryHandle(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The open library, opened now if it is not open yet; throws
  // MCPError::library when it cannot be opened.
  Library& open();

 private:
  std::string path_;
  std::optional<Library> library_;
};

}  // namespace parlino
