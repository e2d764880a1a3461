/*
 * Collects requests in one pass and settles the mode only after the loop, so that a later --help
 * can still override an earlier --check.
 */
#include "front/options.h"

namespace parlino {

Options readOptions(std::span<const std::string> arguments) {
  Options options;
  std::optional<Mode> information;
  bool check = false;
  std::optional<std::string> client;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--data-dir") {
      // The index moves on even for a repeated --data-dir, so its value is skipped and not read as
      // an option. As the last argument, it sets nothing.
      if (++i < arguments.size() && !options.dataDirectory) options.dataDirectory = arguments[i];
    } else if (argument == "--help" || argument == "-h") {
      if (!information) information = Mode::help;
    } else if (argument == "--version") {
      if (!information) information = Mode::version;
    } else if (argument == "--print-config") {
      // Without a name it still asks for the entry, and is told the names.
      const std::string name = ++i < arguments.size() ? arguments[i] : "";
      // An empty name still counts as a request.
      if (!client) client = name;
    } else if (argument == "--check") {
      check = true;
    }
  }
  if (information) {
    options.mode = *information;
  } else if (client) {
    options.mode = Mode::printConfig;
    options.client = *client;
  } else if (check) {
    options.mode = Mode::check;
  }
  return options;
}

}  // namespace parlino
