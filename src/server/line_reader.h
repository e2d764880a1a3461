#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace parlino {

// Reads lines from a descriptor: each line without its LF (or CR LF); a last
// line without LF is still returned. No limit on a line's length.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, or nothing once the input has ended or cannot be read. The
  // view points into the reader's buffer and holds until the next call.
  std::optional<std::string_view> next();

 private:
  int fd_;
  std::string buffer_;
  size_t start_ = 0;  // where the unread part of buffer_ begins
  bool ended_ = false;
};

}  // namespace parlino
