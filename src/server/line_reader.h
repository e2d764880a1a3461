#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace parlino {

// The longest line kept: a request of this server is a few kilobytes, and a
// line that never ends must not take the machine's memory with it. The JSON
// parser takes several times a line's size (a line of small numbers in an
// array about ten times), so 1 MiB keeps any request well under 64 MB.
inline constexpr size_t kMaxLineBytes = size_t{1} << 20;

// One line of input without its LF (or CR LF). An overlong line carries no
// text: its bytes were dropped as they came.
struct Line {
  std::string_view text;
  bool overlong = false;  // longer than kMaxLineBytes
};

// Reads lines from a descriptor; a last line without LF is still returned.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, or nothing once the input has ended or cannot be read. The
  // text points into the reader's buffer and holds until the next call.
  std::optional<Line> next();

  // Waits up to `timeout` for a whole line (or the end of the input) to be
  // ready for next(); false when the time ran out first. A zero timeout
  // takes what is already in the pipe without waiting for more.
  bool waitForLine(std::chrono::milliseconds timeout);

 private:
  // Where the next LF lies in the buffer, searching only what is new.
  std::optional<size_t> findLineEnd();
  // One read(2) into the buffer. Keeps the buffer to the current line, and
  // drops the line once it has grown past kMaxLineBytes.
  void readMore();
  // Hands out the line from start_ to `end`; reading goes on at `resume`.
  Line take(size_t end, size_t resume);

  int fd_;
  std::string buffer_;
  size_t start_ = 0;    // where the unread part of buffer_ begins
  size_t scanned_ = 0;  // up to where the unread part holds no LF
  bool ended_ = false;
  bool dropping_ = false;  // the current line is overlong; its bytes are gone
};

}  // namespace parlino
