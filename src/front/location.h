#pragma once

#include <optional>
#include <string>
#include <vector>

namespace parlino {

// Everything the outside world tells the server about where the library lies,
// read once at start-up, so that the rules below can be tried with any inputs.
struct Inputs {
  std::vector<std::string> arguments;          // the program's own path first
  std::optional<std::string> dataDirVariable;  // PARLINO_DATA_DIR
  std::optional<std::string> xdgDataHome;      // XDG_DATA_HOME (Linux)
  std::optional<std::string> home;             // HOME, else the password database
  std::string workingDirectory;
};

// The path of library.sqlite: "--data-dir DIR" on the command line, else
// $PARLINO_DATA_DIR, else ParlinoNative/library.sqlite in the per-user data
// directory.
std::string libraryPath(const Inputs& inputs);

// Which of those rules gave the path.
enum class LibrarySource { option, variable, userDefault };

struct LibraryLocation {
  std::string path;
  LibrarySource source = LibrarySource::userDefault;
};

// The path libraryPath gives, and the rule that gave it.
LibraryLocation locateLibrary(const Inputs& inputs);

// The per-user directory the default location lies in: on macOS
// ~/Library/Application Support, elsewhere $XDG_DATA_HOME or ~/.local/share.
std::optional<std::string> userDataDirectory(const Inputs& inputs);

}  // namespace parlino
