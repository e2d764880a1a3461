#include "front/client_config.h"

#include <array>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace parlino {

namespace {

// The name the server is registered under in every client.
constexpr std::string_view kServerKey = "parlino";

// The three forms a registration takes.
enum class Shape {
  mcpServers,     // JSON, servers under "mcpServers": most clients
  vscodeServers,  // JSON, servers under "servers", each with "type": "stdio"
  codexTable,     // TOML, a table [mcp_servers.NAME]
};

struct Client {
  std::string_view name;
  std::string_view title;
  Shape shape;
  // The client's own command that registers a server, up to the server's
  // command line; empty for a client without one.
  std::string_view addCommand;
  // Where the entry goes, as the end of a sentence.
  std::string_view file;
};

// One row per client: the names a person may give and the entries come from here.
constexpr std::array kClients = {
    Client{"claude-desktop", "Claude Desktop", Shape::mcpServers, "",
           "add this to ~/Library/Application Support/Claude/claude_desktop_config.json "
           "(merged with what is already there), then restart Claude Desktop:"},
    Client{"claude-code", "Claude Code", Shape::mcpServers,
           "claude mcp add --scope user parlino --",
           "for one project only, put this in .mcp.json at the project's root:"},
    Client{"codex", "Codex", Shape::codexTable, "codex mcp add parlino --",
           "add this to ~/.codex/config.toml:"},
    Client{"cursor", "Cursor", Shape::mcpServers, "",
           "add this to ~/.cursor/mcp.json (merged with what is already there), or to "
           ".cursor/mcp.json in a project:"},
    Client{"vscode", "VS Code", Shape::vscodeServers, "",
           "add this to .vscode/mcp.json in a workspace, or to your user profile's mcp.json "
           "(command \"MCP: Open User Configuration\"):"},
    Client{"gemini", "Gemini CLI", Shape::mcpServers, "",
           "add this to ~/.gemini/settings.json (merged with what is already there):"},
};

std::vector<std::string> serverArguments(const std::optional<std::string>& dataDirectory) {
  if (!dataDirectory) return {};
  return {"--data-dir", *dataDirectory};
}

std::string jsonEntry(Shape shape, const std::string& binaryPath,
                      const std::vector<std::string>& arguments) {
  // Insertion order, so that the command comes first as people write it.
  nlohmann::ordered_json server;
  if (shape == Shape::vscodeServers) server["type"] = "stdio";
  server["command"] = binaryPath;
  server["args"] = arguments;
  nlohmann::ordered_json document;
  document[shape == Shape::vscodeServers ? "servers" : "mcpServers"][kServerKey] = server;
  // Paths are repaired before this, so nothing here is ill-formed.
  return document.dump(2) + "\n";
}

std::string tomlEntry(const std::string& binaryPath, const std::vector<std::string>& arguments) {
  std::string text = "[mcp_servers." + std::string(kServerKey) + "]\n";
  text += "command = " + tomlString(binaryPath) + "\n";
  text += "args = [";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ", ";
    text += tomlString(arguments[i]);
  }
  text += "]\n";
  return text;
}

bool isShellSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> configurableClients() {
  std::vector<std::string_view> names;
  for (const auto& client : kClients) names.push_back(client.name);
  return names;
}

std::optional<ClientEntry> clientEntry(std::string_view client, const std::string& binaryPath,
                                       const std::optional<std::string>& dataDirectory) {
  const Client* row = nullptr;
  for (const auto& candidate : kClients) {
    if (candidate.name == client) row = &candidate;
  }
  if (!row) return std::nullopt;

  // JSON and TOML hold only UTF-8. A path that is not cannot be written at
  // all; it is shown repaired, with a warning, rather than not at all.
  const bool wellFormed =
      isValidUtf8(binaryPath) && (!dataDirectory || isValidUtf8(*dataDirectory));
  const std::string binary = sanitizeUtf8(binaryPath);
  const auto arguments =
      serverArguments(dataDirectory ? std::optional(sanitizeUtf8(*dataDirectory)) : std::nullopt);

  ClientEntry result;
  result.where = std::string(row->title) + ": ";
  if (!row->addCommand.empty()) {
    std::string command(row->addCommand);
    command += ' ' + shellWord(binary);
    for (const auto& argument : arguments) command += ' ' + shellWord(argument);
    result.where += "run\n  " + command + "\nor " + std::string(row->file) + "\n";
  } else {
    result.where += std::string(row->file) + "\n";
  }
  if (!wellFormed) {
    result.where +=
        "Warning: a path here is not valid UTF-8, which this file cannot hold; the bytes that are "
        "not are shown as \xEF\xBF\xBD. Move the program or the library to a path that is.\n";
  }
  result.entry = row->shape == Shape::codexTable ? tomlEntry(binary, arguments)
                                                 : jsonEntry(row->shape, binary, arguments);
  return result;
}

std::optional<std::string> clientConfig(std::string_view client, const std::string& binaryPath,
                                        const std::optional<std::string>& dataDirectory) {
  auto entry = clientEntry(client, binaryPath, dataDirectory);
  if (!entry) return std::nullopt;
  return entry->where + entry->entry;
}

std::string tomlString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\b':
        quoted += "\\b";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\f':
        quoted += "\\f";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        // The other control characters have no short escape; bytes of
        // multi-byte UTF-8 sequences stand as they are.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

std::string shellWord(std::string_view word) {
  bool safe = !word.empty();
  for (const char c : word) safe = safe && isShellSafe(c);
  if (safe) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace parlino
