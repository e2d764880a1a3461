#include "front/location.h"

#include <span>

#include "front/options.h"

namespace parlino {

namespace {

constexpr const char* kDefaultRelativePath = "ParlinoNative/library.sqlite";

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

std::optional<std::string> userDataDirectory(const Inputs& inputs) {
  switch (inputs.platform) {
    case Platform::macos:
      if (!isAbsolute(inputs.home)) return std::nullopt;
      return join(*inputs.home, "Library/Application Support");
    case Platform::xdg:
      break;
  }
  // The XDG rules say an empty or relative value counts as unset.
  if (isAbsolute(inputs.xdgDataHome)) return *inputs.xdgDataHome;
  if (!isAbsolute(inputs.home)) return std::nullopt;
  return join(*inputs.home, ".local/share");
}

std::string libraryPath(const Inputs& inputs) {
  return locateLibrary(inputs).path;
}

LibraryLocation locateLibrary(const Inputs& inputs) {
  // The program's own path comes first and is no option.
  const std::span<const std::string> arguments(inputs.arguments);
  std::optional<std::string> dataDirectory =
      readOptions(arguments.empty() ? arguments : arguments.subspan(1)).dataDirectory;
  LibrarySource source = LibrarySource::option;
  if (!dataDirectory && inputs.dataDirVariable && !inputs.dataDirVariable->empty()) {
    dataDirectory = inputs.dataDirVariable;
    source = LibrarySource::variable;
  }
  if (dataDirectory) {
    return {join(absolute(*dataDirectory, inputs.workingDirectory), "library.sqlite"), source};
  }
  // Without any home the server still starts; the open will name this path.
  const auto userData = userDataDirectory(inputs);
  return {absolute(join(userData.value_or(""), kDefaultRelativePath), inputs.workingDirectory),
          LibrarySource::userDefault};
}

}  // namespace parlino
