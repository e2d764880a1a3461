#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlino {

// The assistants' clients whose registration entry the program can write,
// by the names a person gives on the command line.
std::vector<std::string_view> configurableClients();

// A registration entry for one client, in two parts so that a test can parse
// the entry alone.
struct ClientEntry {
  // Lines for a person: where the entry goes (the file, or the command that
  // adds it), each ending in a line feed.
  std::string where;
  // The JSON or TOML text that registers the server, ending in a line feed.
  std::string entry;
};

// The entry that registers `binaryPath` with `client` ("claude-desktop",
// "claude-code", "codex", "cursor", "vscode" or "gemini"), reading the library
// in `dataDirectory` when one is given; nothing for any other client name.
// Both paths are written as given, so they should be absolute: a client
// starts the server from a directory of its own choosing.
std::optional<ClientEntry> clientEntry(std::string_view client, const std::string& binaryPath,
                                       const std::optional<std::string>& dataDirectory);

// The same as one text to print: where it goes, then the entry.
std::optional<std::string> clientConfig(std::string_view client, const std::string& binaryPath,
                                        const std::optional<std::string>& dataDirectory);

// Text as a TOML basic string, quotes included.
std::string tomlString(std::string_view text);

// A word for a POSIX shell: as it stands when it holds nothing the shell
// reads specially, in single quotes otherwise.
std::string shellWord(std::string_view word);

}  // namespace parlino
