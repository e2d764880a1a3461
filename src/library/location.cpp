#include "library/location.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#ifdef __APPLE__
#include <crt_externs.h>
#endif

namespace {

constexpr const char* kDefaultRelativePath = "ParlinoNative/library.sqlite";

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> processArguments() {
  std::vector<std::string> arguments;
#ifdef __APPLE__
  const int count = *_NSGetArgc();
  char** values = *_NSGetArgv();
  for (int i = 0; i < count; ++i) arguments.emplace_back(values[i]);
#else
  // Read afresh each time, so no copy of argv has to be kept around. Plain
  // read(2) rather than a file stream: the first stream of a process builds
  // the C++ locale, which costs the start-up more than the rest of it.
  std::string all;
  if (const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC); fd >= 0) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) all.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
  }
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\0', start);
    if (end == std::string::npos) {
      arguments.push_back(all.substr(start));
      break;
    }
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
#endif
  return arguments;
}

std::string workingDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::optional<std::string> passwordHome() {
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return std::string(entry->pw_dir);
  }
  return std::nullopt;
}

bool isAbsolute(const std::optional<std::string>& path) {
  return path && path->starts_with('/');
}

// Appends one component with exactly one slash before it.
std::string join(std::string directory, const std::string& component) {
  if (!directory.empty() && !directory.ends_with('/')) directory += '/';
  return directory + component;
}

std::string absolute(const std::string& path, const std::string& workingDirectory) {
  if (path.starts_with('/')) return path;
  if (workingDirectory.empty()) return path;
  return join(workingDirectory, path);
}

}  // namespace

LocationInputs currentLocationInputs() {
  LocationInputs inputs;
  inputs.arguments = processArguments();
  inputs.dataDirVariable = variable("PARLINO_DATA_DIR");
  inputs.xdgDataHome = variable("XDG_DATA_HOME");
  inputs.home = variable("HOME");
  if (!isAbsolute(inputs.home)) inputs.home = passwordHome();
  inputs.workingDirectory = workingDirectory();
  return inputs;
}

std::optional<std::string> userDataDirectory(const LocationInputs& inputs) {
#ifdef __APPLE__
  if (!isAbsolute(inputs.home)) return std::nullopt;
  return join(*inputs.home, "Library/Application Support");
#else
  // The XDG rules say an empty or relative value counts as unset.
  if (isAbsolute(inputs.xdgDataHome)) return *inputs.xdgDataHome;
  if (!isAbsolute(inputs.home)) return std::nullopt;
  return join(*inputs.home, ".local/share");
#endif
}

std::string libraryPath(const LocationInputs& inputs) {
  std::optional<std::string> dataDirectory;
  for (size_t i = 0; i < inputs.arguments.size(); ++i) {
    if (inputs.arguments[i] == "--data-dir") {
      if (i + 1 < inputs.arguments.size()) dataDirectory = inputs.arguments[i + 1];
      break;
    }
  }
  if (!dataDirectory && inputs.dataDirVariable && !inputs.dataDirVariable->empty()) {
    dataDirectory = inputs.dataDirVariable;
  }
  if (dataDirectory) {
    return join(absolute(*dataDirectory, inputs.workingDirectory), "library.sqlite");
  }
  // Without any home the server still starts; the open will name this path.
  const auto userData = userDataDirectory(inputs);
  return absolute(join(userData.value_or(""), kDefaultRelativePath), inputs.workingDirectory);
}

std::string libraryPath() {
  return libraryPath(currentLocationInputs());
}
