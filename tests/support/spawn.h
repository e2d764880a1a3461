#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Starting a program on pipes: the one way the tests and the benchmarks do it.
namespace parlino {

struct SpawnOptions {
  // The program and its arguments; a program without a slash is looked up in PATH.
  std::vector<std::string> command;
  // Variables to set (a value) or remove (nothing); the rest is inherited.
  std::map<std::string, std::optional<std::string>> environment;
  std::string workingDirectory;  // empty: this process's own
  bool captureErrors = true;     // standard error on a pipe; otherwise /dev/null
  // SIGPIPE as a client would leave it: the default action. False starts the
  // child with it ignored, as this process has it.
  bool defaultSigpipe = true;
};

// The parent's ends of the child's standard streams; `err` is -1 unless
// captured. The caller closes them and waits for `pid`.
struct SpawnedProcess {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the program. Every pipe end is close-on-exec, so no child holds
// another child's pipe open (and so keeps it from ending); the child starts
// with an empty signal mask whatever thread started it. SIGPIPE is ignored in
// this process before the first child starts: a test that writes to a process
// that has gone sees EPIPE instead of dying. Throws std::runtime_error when
// the program cannot be started.
SpawnedProcess spawnProcess(const SpawnOptions& options);

// pipe2(ends, O_CLOEXEC) where there is one; Darwin has none, and gets
// pipe() and both ends marked close-on-exec after it. Returns 0, or -1 with errno.
int closeOnExecPipe(int ends[2]);

// The exit code of a wait status, or 128 + the signal number that ended it.
int exitStatusOf(int waitStatus);

}  // namespace parlino
