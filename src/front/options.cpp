#include "front/options.h"

namespace parlino {

Options readOptions(std::span<const std::string> arguments) {
  Options options;
  std::optional<Mode> information;
  bool check = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--data-dir") {
      if (++i < arguments.size() && !options.dataDirectory) options.dataDirectory = arguments[i];
    } else if (argument == "--help" || argument == "-h") {
      if (!information) information = Mode::help;
    } else if (argument == "--version") {
      if (!information) information = Mode::version;
    } else if (argument == "--check") {
      check = true;
    }
  }
  if (information) {
    options.mode = *information;
  } else if (check) {
    options.mode = Mode::check;
  }
  return options;
}

}  // namespace parlino
