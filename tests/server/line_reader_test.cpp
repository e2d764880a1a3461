#include "server/line_reader.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/spawn.h"

using namespace parlino;

namespace {

// Input that reaches the reader in two reads: the first part, and once the
// reader has taken all of it, the second.
struct SplitInput {
  const char* name;
  std::string first;
  std::string second;
  std::vector<std::string> lines;
};

void PrintTo(const SplitInput& input, std::ostream* out) {
  *out << input.name;
}

void writeAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    ASSERT_GT(n, 0);
    written += static_cast<size_t>(n);
  }
}

// Waits until the pipe holds nothing: the reader's read has taken it all.
void waitUntilDrained(int fd) {
  int unread = 1;
  while (ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class LineReaderAcrossReads : public testing::TestWithParam<SplitInput> {};

TEST_P(LineReaderAcrossReads, JoinsWhatOneReadLeftOpen) {
  int ends[2];
  ASSERT_EQ(closeOnExecPipe(ends), 0);
  const SplitInput& input = GetParam();
  std::thread writer([&] {
    writeAll(ends[1], input.first);
    waitUntilDrained(ends[0]);
    writeAll(ends[1], input.second);
    close(ends[1]);
  });

  LineReader reader(ends[0]);
  std::vector<std::string> lines;
  while (const auto line = reader.next()) lines.emplace_back(line->text);
  writer.join();
  close(ends[0]);
  EXPECT_EQ(lines, input.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, LineReaderAcrossReads,
    testing::Values(
        // The CR of a CR LF pair ends the first read, its LF starts the second.
        SplitInput{"CarriageReturnThenLineFeed", "ping\r", "\nnext\n", {"ping", "next"}},
        SplitInput{"EmptyLineSplitInsideItsEnding", "\r", "\n", {""}},
        SplitInput{"CarriageReturnThenText", "a\r", "b\n", {"a\rb"}},
        SplitInput{"LineFeedAloneInSecondRead", "one\ntwo", "\n", {"one", "two"}},
        SplitInput{"InputEndsAfterCarriageReturn", "last\r", "", {"last\r"}}),
    [](const auto& input) { return std::string(input.param.name); });

// What the server waits on: a pipe from its client, or a terminal when a
// person starts it by hand. Quiet, the wait must end when its time runs out
// (the server then lets the library go); a line must end it at once.
enum class Source { pipe, terminal };

void PrintTo(Source source, std::ostream* out) {
  *out << (source == Source::pipe ? "pipe" : "terminal");
}

// The reader's end and the end that writes to it.
struct Channel {
  int reading = -1;
  int writing = -1;
};

Channel openChannel(Source source) {
  if (source == Source::pipe) {
    int ends[2];
    if (closeOnExecPipe(ends) != 0) return {};
    return {ends[0], ends[1]};
  }
  const int controller = posix_openpt(O_RDWR | O_NOCTTY);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) return {};
  return {open(ptsname(controller), O_RDWR | O_NOCTTY), controller};
}

class LineReaderWait : public testing::TestWithParam<Source> {};

TEST_P(LineReaderWait, TimesOutWhenQuietAndEndsAtALine) {
  const Channel channel = openChannel(GetParam());
  ASSERT_GE(channel.reading, 0);
  ASSERT_GE(channel.writing, 0);
  LineReader reader(channel.reading);

  // A wait that blocks in read() instead of timing out would hang the suite:
  // after a while this line ends it, and the expectation below fails.
  std::promise<void> waited;
  std::thread rescue([&, done = waited.get_future()] {
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      writeAll(channel.writing, "rescue\n");
    }
  });
  EXPECT_FALSE(reader.waitForLine(std::chrono::milliseconds(20)));
  waited.set_value();
  rescue.join();

  writeAll(channel.writing, "ping\n");
  EXPECT_TRUE(reader.waitForLine(std::chrono::seconds(10)));
  const auto line = reader.next();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->text, "ping");
  close(channel.reading);
  close(channel.writing);
}

INSTANTIATE_TEST_SUITE_P(Sources, LineReaderWait, testing::Values(Source::pipe, Source::terminal),
                         [](const auto& source) {
                           return std::string(source.param == Source::pipe ? "Pipe" : "Terminal");
                         });

}  // namespace

namespace {

// A zero wait is how the server asks whether another request is already
// there before it lets the library go: only a whole line (or the end of the
// input) counts, whether in the reader's buffer or still in the pipe.
TEST(LineReaderWithoutWaiting, SeesOnlyAWholeLineOrTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  LineReader reader(fds[0]);
  constexpr std::chrono::milliseconds kNow{0};
  EXPECT_FALSE(reader.waitForLine(kNow));  // nothing written
  writeAll(fds[1], "{\"a\":");
  EXPECT_FALSE(reader.waitForLine(kNow));  // half a line
  writeAll(fds[1], "1}\n{\"b\":2}\n");
  EXPECT_TRUE(reader.waitForLine(kNow));  // in the pipe
  ASSERT_TRUE(reader.next());
  EXPECT_TRUE(reader.waitForLine(kNow));  // the second, already in the buffer
  EXPECT_EQ(reader.next()->text, "{\"b\":2}");
  EXPECT_FALSE(reader.waitForLine(kNow));
  close(fds[1]);
  EXPECT_TRUE(reader.waitForLine(kNow));  // the end
  EXPECT_FALSE(reader.next());
  close(fds[0]);
}

}  // namespace
