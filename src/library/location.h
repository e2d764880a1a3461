#pragma once

#include <optional>
#include <string>
#include <vector>

namespace parlino {

// Where the app keeps its data: in the XDG data directory (Linux and the
// other Unix desktops), or in ~/Library/Application Support (macOS).
enum class Platform { xdg, macos };

// Everything the outside world tells the server about where the library lies,
// read once at start-up, so that the rules below can be tried with any inputs
// (the macOS rule included, on any machine).
struct Inputs {
  std::vector<std::string> arguments;          // the program's own path first
  std::optional<std::string> dataDirVariable;  // PARLINO_DATA_DIR
  std::optional<std::string> xdgDataHome;      // XDG_DATA_HOME (read on Linux only)
  std::optional<std::string> home;             // HOME, else the password database
  std::string workingDirectory;
  Platform platform = Platform::xdg;  // readInputs gives the build's own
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
// Nothing when there is no absolute home to take it from.
std::optional<std::string> userDataDirectory(const Inputs& inputs);

}  // namespace parlino
