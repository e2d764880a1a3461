#include "server/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parlino {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

std::optional<size_t> LineReader::findLineEnd() {
  const void* found = std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_);
  if (found == nullptr) {
    scanned_ = buffer_.size();
    return std::nullopt;
  }
  return static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
}

void LineReader::readMore() {
  // Drop what has been handed out before reading more, so the buffer only
  // ever holds the current line.
  buffer_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  const size_t size = buffer_.size();
  buffer_.resize(size + kChunk);
  ssize_t got;
  do {
    got = read(fd_, buffer_.data() + size, kChunk);
  } while (got < 0 && errno == EINTR);
  buffer_.resize(size + static_cast<size_t>(got > 0 ? got : 0));
  if (got <= 0) ended_ = true;
  if (buffer_.size() > kMaxLineBytes && !findLineEnd()) {
    // The whole line is answered with one parse error; none of it is needed.
    dropping_ = true;
    std::string().swap(buffer_);
    scanned_ = 0;
  } else if (dropping_ && !findLineEnd()) {
    buffer_.clear();
    scanned_ = 0;
  }
}

Line LineReader::take(size_t end, size_t resume) {
  Line line{std::string_view(buffer_.data() + start_, end - start_)};
  // A line whose LF came in the same read that took it past the limit was
  // never dropped, but is as long.
  if (dropping_ || line.text.size() > kMaxLineBytes) line = Line{.text = {}, .overlong = true};
  dropping_ = false;
  start_ = scanned_ = resume;
  return line;
}

std::optional<Line> LineReader::next() {
  while (true) {
    if (const auto end = findLineEnd()) {
      const bool crlf = *end > start_ && buffer_[*end - 1] == '\r';
      return take(crlf ? *end - 1 : *end, *end + 1);
    }
    if (ended_) {
      if (start_ == buffer_.size() && !dropping_) return std::nullopt;
      return take(buffer_.size(), buffer_.size());
    }
    readMore();
  }
}

bool LineReader::waitForLine(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (!ended_ && !findLineEnd()) {
    // Past the deadline the descriptor is still asked once without waiting,
    // so a zero timeout tells whether a line is already there.
    const auto left =
        std::max(std::chrono::milliseconds{0},
                 std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    pollfd input{fd_, POLLIN, 0};
    const int ready = poll(&input, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    // Readable, at its end, or broken: read() tells which without blocking.
    readMore();
  }
  return true;
}

}  // namespace parlino
