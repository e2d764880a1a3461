#include "server/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace parlino {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

std::optional<std::string_view> LineReader::next() {
  size_t searchFrom = start_;
  while (true) {
    const auto* begin = buffer_.data() + searchFrom;
    if (const void* found = std::memchr(begin, '\n', buffer_.size() - searchFrom)) {
      const size_t end = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
      size_t lineEnd = end;
      if (lineEnd > start_ && buffer_[lineEnd - 1] == '\r') --lineEnd;
      const std::string_view line(buffer_.data() + start_, lineEnd - start_);
      start_ = end + 1;
      return line;
    }
    if (ended_) {
      if (start_ == buffer_.size()) return std::nullopt;
      const std::string_view line(buffer_.data() + start_, buffer_.size() - start_);
      start_ = buffer_.size();
      return line;
    }
    // Drop what has been handed out before reading more, so the buffer only
    // ever holds the current line.
    buffer_.erase(0, start_);
    start_ = 0;
    searchFrom = buffer_.size();
    buffer_.resize(searchFrom + kChunk);
    ssize_t got;
    do {
      got = read(fd_, buffer_.data() + searchFrom, kChunk);
    } while (got < 0 && errno == EINTR);
    buffer_.resize(searchFrom + static_cast<size_t>(got > 0 ? got : 0));
    if (got <= 0) ended_ = true;
  }
}

}  // namespace parlino
