#pragma once

#include <optional>
#include <string>

#include "front/inputs.h"

namespace parlino {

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
