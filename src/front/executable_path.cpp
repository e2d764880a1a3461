#include "front/executable_path.h"

#include <climits>
#include <cstdlib>
#include <vector>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#else
#include <unistd.h>
#endif

namespace parlino {

#if defined(__APPLE__)

std::optional<std::string> executablePath() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> path(size + 1);
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  // The path dyld gives may hold links and "..": the entry a client keeps
  // should name the file itself.
  char resolved[PATH_MAX];
  if (!realpath(path.data(), resolved)) return std::nullopt;
  return std::string(resolved);
}

#elif defined(__linux__)

std::optional<std::string> executablePath() {
  // readlink fills the buffer without a terminator and says nothing of a
  // path it had to cut, so the buffer grows until the path fits with room.
  for (size_t size = 256; size <= 65536; size *= 2) {
    std::vector<char> path(size);
    const ssize_t length = readlink("/proc/self/exe", path.data(), size);
    if (length < 0) return std::nullopt;
    if (static_cast<size_t>(length) < size) return std::string(path.data(), length);
  }
  return std::nullopt;
}

#else

std::optional<std::string> executablePath() {
  return std::nullopt;
}

#endif

}  // namespace parlino
