#pragma once

#include <optional>
#include <span>
#include <string>

namespace parlino {

// What the program was asked to do.
enum class Mode { serve, check, printConfig, help, version };

// The command line, read once.
struct Options {
  Mode mode = Mode::serve;
  // The first --data-dir's value: the folder that holds library.sqlite.
  std::optional<std::string> dataDirectory;
  // --print-config's value: the client whose registration entry to print.
  std::string client;
};

// Reads the arguments that follow the program's path. --help (-h), --version,
// "--print-config CLIENT" and --check count wherever they stand; of --help and
// --version the first wins, either wins over the other two, and
// --print-config over --check. "--data-dir DIR" and "--print-config CLIENT"
// take the next argument whatever it is, so "--data-dir --help" names a
// folder. Anything
// else is left alone: a client may pass arguments of its own, and they must
// not keep the server from starting.
Options readOptions(std::span<const std::string> arguments);

}  // namespace parlino
