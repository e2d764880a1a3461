#include "server/line_reader.h"

#include <poll.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace parlino {

namespace {

constexpr size_t kChunk = 64 * 1024;

// Whether read() on `fd` would return at once (data, the end, an error)
// within `timeout`; -1 with errno when the wait itself failed. select(), not
// poll(): Darwin's poll answers POLLNVAL for a terminal, so a server started
// by hand there would never let the library go. A descriptor past
// FD_SETSIZE, which select cannot take, is waited for with poll.
int waitReadable(int fd, std::chrono::milliseconds timeout) {
  const auto total = timeout.count();
  if (fd >= FD_SETSIZE) {
    pollfd input{fd, POLLIN, 0};
    return poll(&input, 1, static_cast<int>(total));
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  timeval limit{.tv_sec = static_cast<time_t>(total / 1000),
                .tv_usec = static_cast<suseconds_t>(total % 1000 * 1000)};
  return select(fd + 1, &readable, nullptr, nullptr, &limit);
}

}  // namespace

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
    const int ready = waitReadable(fd_, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    // Readable, at its end, or broken: read() tells which without blocking.
    readMore();
  }
  return true;
}

}  // namespace parlino
