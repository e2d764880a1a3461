#include "support/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace parlino {

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe pipeForChild() {
  int ends[2];
  if (closeOnExecPipe(ends) != 0) throw std::runtime_error("pipe failed");
  return {ends[0], ends[1]};
}

// This process's environment with the options' changes applied.
std::vector<std::string> childEnvironment(const SpawnOptions& options) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    const std::string name(*entry, equals ? static_cast<size_t>(equals - *entry) : 0);
    if (!options.environment.contains(name)) environment.emplace_back(*entry);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) environment.push_back(name + "=" + *value);
  }
  return environment;
}

// posix_spawn's attributes and file actions, released however the start ends.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

SpawnedProcess spawnProcess(const SpawnOptions& options) {
  if (options.command.empty()) throw std::runtime_error("nothing to start");
  // Set before every start, not once: a child asked to keep SIGPIPE ignored
  // inherits it from here.
  if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) throw std::runtime_error("cannot ignore SIGPIPE");

  const Pipe in = pipeForChild();
  const Pipe out = pipeForChild();
  const Pipe err = options.captureErrors ? pipeForChild() : Pipe{};

  SpawnSetup setup;
  // dup2 clears close-on-exec on the copy, so only the three streams survive
  // the exec.
  posix_spawn_file_actions_adddup2(&setup.actions, in.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, out.write, STDOUT_FILENO);
  if (options.captureErrors) {
    posix_spawn_file_actions_adddup2(&setup.actions, err.write, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
  }

  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef __APPLE__
  // Darwin's pipes are marked close-on-exec only after they are made, so a
  // child started from another thread in between could inherit one; this
  // flag closes everything in the child but the three streams set up above.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  if (options.defaultSigpipe) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    posix_spawnattr_setsigdefault(&setup.attributes, &sigpipe);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  posix_spawnattr_setflags(&setup.attributes, flags);

  std::vector<std::string> command = options.command;
  std::vector<char*> argv;
  for (auto& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment(options);
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc =
      posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
  close(in.read);
  close(out.write);
  if (err.write >= 0) close(err.write);
  if (rc != 0) {
    close(in.write);
    close(out.read);
    if (err.read >= 0) close(err.read);
    throw std::runtime_error("cannot start " + options.command.front() + ": " + std::strerror(rc));
  }
  return {pid, in.write, out.read, err.read};
}

int closeOnExecPipe(int ends[2]) {
#ifdef __APPLE__
  if (pipe(ends) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) {
      const int error = errno;
      close(ends[0]);
      close(ends[1]);
      errno = error;
      return -1;
    }
  }
  return 0;
#else
  return pipe2(ends, O_CLOEXEC);
#endif
}

int exitStatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace parlino
