/*
 * Gathers the process's surroundings into one Inputs value. Unset variables stay apart from empty
 * ones, so the rules that use them can decide what empty means.
 */
#include "front/inputs.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "front/executable_path.h"

namespace parlino {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string workingDirectory() {
  std::string buffer(256, '\0');
  // ERANGE means only that the buffer is too small, so it doubles and tries again. Other errors,
  // such as a deleted directory, give an empty string, which location.cpp takes as no directory to
  // join to.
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

}  // namespace

Inputs readInputs(int argc, const char* const* argv) {
  Inputs inputs;
  inputs.arguments.assign(argv, argv + argc);
  inputs.dataDirVariable = variable("PARLINO_DATA_DIR");
#ifdef __APPLE__
  inputs.platform = Platform::macos;
#else
  inputs.platform = Platform::xdg;
  inputs.xdgDataHome = variable("XDG_DATA_HOME");
#endif
  inputs.home = variable("HOME");
  // An unset, empty or relative HOME gives way to the password database, which may also yield
  // nothing.
  if (!inputs.home || !inputs.home->starts_with('/')) inputs.home = passwordHome();
  inputs.timeZoneVariable = variable("TZ");
  inputs.workingDirectory = workingDirectory();
  inputs.executable = executablePath();
  inputs.interactive = isatty(STDIN_FILENO) == 1;
  return inputs;
}

}  // namespace parlino
