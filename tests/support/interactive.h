#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// How long a test waits for the server before it calls the server hung. Only a
// guard against a test that would otherwise never end: no test measures speed
// with it.
inline constexpr std::chrono::seconds kHangGuard{10};

// A running parlino-mcp that a test talks to one line at a time, so it can
// act between requests (let a writer commit, close a pipe, ...).
class LiveServer {
 public:
  struct Options {
    // Programs put in front of the server, such as setpriv or valgrind with
    // their own arguments.
    std::vector<std::string> wrapper;
    std::string binary;                  // empty: the server under test
    std::vector<std::string> arguments;  // after the program name
    // Variables to set (a value) or remove (nothing); the rest is inherited.
    std::map<std::string, std::optional<std::string>> environment;
    // SIGPIPE as a client would leave it: the default action, not ignored.
    bool defaultSigpipe = true;
  };
  // Options that point the server at a library directory.
  static Options on(const std::string& dataDirectory);

  explicit LiveServer(const Options& options);
  // Kills the process if it is still running.
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  // Writes bytes to the server's standard input; false once it is closed.
  bool write(const std::string& bytes);
  // The next line of standard output without its line feed; nothing when the
  // output ended or the hang guard ran out (the test has failed then).
  std::optional<std::string> readLine();
  // Writes one request line and returns the parsed answer line.
  std::optional<nlohmann::json> ask(const std::string& requestLine);

  void closeInput();
  void closeOutput();

  struct Ending {
    int status = -1;  // the exit code, or 128 + signal number
    std::chrono::duration<double> waited{};
    double cpuSeconds = 0;  // user + system time the server used
  };
  // Waits for the process to end, up to the hang guard; after that it is
  // killed and `status` is -1.
  Ending wait();

  // The server's process id, while it runs.
  pid_t pid() const { return pid_; }

  // Everything the server wrote to standard error so far (read at wait()).
  const std::string& errorOutput() const { return err_; }

 private:
  void drainErrors();

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int errFd_ = -1;
  std::string pending_;  // output read but not yet returned as a line
  std::string err_;
};

// The path of the server under test.
std::string serverBinary();
