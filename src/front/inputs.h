#pragma once

#include <optional>
#include <string>
#include <vector>

namespace parlino {

// Where the app keeps its data: in the XDG data directory (Linux and the
// other Unix desktops), or in ~/Library/Application Support (macOS).
enum class Platform { xdg, macos };

// Everything the outside world tells the program, read once at start-up, so
// that the rules that use it can be tried with any inputs.
struct Inputs {
  std::vector<std::string> arguments;          // the program's own path first
  std::optional<std::string> dataDirVariable;  // PARLINO_DATA_DIR
  std::optional<std::string> xdgDataHome;      // XDG_DATA_HOME (read on Linux only)
  std::optional<std::string> home;             // HOME, else the password database
  std::string workingDirectory;
  Platform platform = Platform::xdg;  // readInputs gives the build's own
  // The running program's absolute path, as the system knows it.
  std::optional<std::string> executable{};
  // Whether standard input is a terminal: a person, not a client.
  bool interactive = false;
  // TZ: the user's time zone, as tools/time_window reads it.
  std::optional<std::string> timeZoneVariable{};
};

// The command line, the environment and the working directory, read once at
// start-up; nothing deeper reads the process's own arguments or environment.
Inputs readInputs(int argc, const char* const* argv);

}  // namespace parlino
