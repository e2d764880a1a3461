/*
 * Runs the server as a child process behind pipes and lets a test exchange single lines with it.
 * Answer bytes gather in pending_ until a line feed completes a line, while error output is
 * drained into err_ along the way. A descriptor becomes -1 once closed and pid_ once the process
 * is reaped, which tells the loops and the destructor what is left to do.
 */
#include "support/interactive.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <gtest/gtest.h>

#include "support/paths.h"
#include "support/spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Fractions are cut off, so 0.9 ms
// left gives 0.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Marking the descriptor -1 makes a second call harmless; otherwise it could close a number the
// system has since reused.
void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::string serverBinary() {
  return kServerBinaryPath;
}

LiveServer::Options LiveServer::on(const std::string& dataDirectory) {
  Options options;
  options.environment["PARLINO_DATA_DIR"] = dataDirectory;
  return options;
}

LiveServer::LiveServer(const Options& options) {
  parlino::SpawnOptions spawn;
  // The wrapper goes first: {"valgrind", "-q"} gives valgrind -q, the server, then its arguments.
  spawn.command = options.wrapper;
  spawn.command.push_back(options.binary.empty() ? serverBinary() : options.binary);
  spawn.command.insert(spawn.command.end(), options.arguments.begin(), options.arguments.end());
  spawn.environment = options.environment;
  spawn.defaultSigpipe = options.defaultSigpipe;
  const parlino::SpawnedProcess child = parlino::spawnProcess(spawn);
  pid_ = child.pid;
  in_ = child.in;
  out_ = child.out;
  errFd_ = child.err;
}

LiveServer::~LiveServer() {
  closeFd(in_);
  closeFd(out_);
  closeFd(errFd_);
  // Still positive only if wait() has not reaped the child. waitpid after the kill keeps a zombie
  // from staying behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool LiveServer::write(const std::string& bytes) {
  size_t written = 0;
  while (in_ >= 0 && written < bytes.size()) {
    // A pipe may take only part of the bytes, so the next round resumes at `written`.
    const ssize_t n = ::write(in_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return in_ >= 0;
}

void LiveServer::drainErrors() {
  std::array<char, 4096> buffer;
  const ssize_t n = read(errFd_, buffer.data(), buffer.size());
  // End of file and a read error both close the descriptor, which is what ends the final draining
  // loop in wait().
  if (n <= 0) {
    closeFd(errFd_);
  } else {
    err_.append(buffer.data(), static_cast<size_t>(n));
  }
}

std::optional<std::string> LiveServer::readLine() {
  const auto deadline = Clock::now() + kHangGuard;
  while (true) {
    // Buffered bytes are searched before polling, since one read can bring several lines:
    // "a\nb\nc" yields a, then b, and keeps c until its line feed arrives.
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // A clean end of output returns nothing without failing the test; only a timeout, a poll error
    // or an unfinished line does that.
    if (out_ < 0) return std::nullopt;
    std::vector<pollfd> fds = {{out_, POLLIN, 0}};
    if (errFd_ >= 0) fds.push_back({errFd_, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ADD_FAILURE() << "no answer line within " << kHangGuard.count() << " s";
      return std::nullopt;
    }
    // Drained along with the answers, as a child blocked on a full error pipe would never get to
    // write its line. Any event counts, so a hang-up also leads to the read that notices the end.
    if (fds.size() > 1 && fds[1].revents != 0) drainErrors();
    if (fds[0].revents != 0) {
      std::array<char, 65536> buffer;
      const ssize_t n = read(out_, buffer.data(), buffer.size());
      if (n <= 0) {
        closeFd(out_);
        if (!pending_.empty()) ADD_FAILURE() << "output ended inside a line: " << pending_;
      } else {
        pending_.append(buffer.data(), static_cast<size_t>(n));
      }
    }
  }
}

std::optional<nlohmann::json> LiveServer::ask(const std::string& requestLine) {
  if (!write(requestLine)) {
    ADD_FAILURE() << "the server no longer reads its input";
    return std::nullopt;
  }
  const auto line = readLine();
  if (!line) return std::nullopt;
  // The false turns a parse exception into a discarded value, so a bad answer fails the test with
  // its text shown.
  auto parsed = nlohmann::json::parse(*line, nullptr, false);
  if (parsed.is_discarded()) {
    ADD_FAILURE() << "answer is not JSON: " << *line;
    return std::nullopt;
  }
  return parsed;
}

void LiveServer::closeInput() {
  closeFd(in_);
}

void LiveServer::closeOutput() {
  closeFd(out_);
}

// Leaves the server's input open, so a server that runs until end of input needs closeInput()
// first. A second call finds pid_ at -1 and returns the default status -1.
LiveServer::Ending LiveServer::wait() {
  Ending ending;
  const auto start = Clock::now();
  const auto deadline = start + kHangGuard;
  while (pid_ > 0) {
    int status = 0;
    rusage usage{};
    // Reaps the child and fetches its processor time in one step; WNOHANG makes it return 0 while
    // the child still runs.
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      ending.status = parlino::exitStatusOf(status);
      // Seconds and microseconds are summed apart: 30000 µs user and 20000 µs system give 0.05.
      ending.cpuSeconds =
          static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      pid_ = -1;
      break;
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the server is still running after " << kHangGuard.count() << " s";
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      break;
    }
    // Standard error is read while waiting, so a chatty wrapper (valgrind)
    // never blocks on a full pipe; the poll also paces this loop.
    if (errFd_ >= 0) {
      pollfd fd{errFd_, POLLIN, 0};
      // Waits at most 20 ms at a time, so the child's exit is noticed soon even when it writes
      // nothing.
      if (poll(&fd, 1, std::min(remainingMs(deadline), 20)) > 0) drainErrors();
    } else {
      // poll ignores a negative descriptor, which makes this a plain sleep of at most 5 ms.
      pollfd none{-1, 0, 0};
      poll(&none, 1, std::min(remainingMs(deadline), 5));
    }
  }
  while (errFd_ >= 0) drainErrors();
  // Taken after the last error output is read, so that time is included.
  ending.waited = Clock::now() - start;
  return ending;
}
