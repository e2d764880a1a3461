// The registration entries the program prints for each client: every entry
// must parse as the client reads it (JSON, or TOML with a real parser) and
// give back exactly the paths it was made from, whatever they hold; the
// commands it prints must give the same words through a shell.
#include "front/client_config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/toml.h"

using namespace parlino;

namespace {

struct Paths {
  const char* what;
  std::string binary;
  std::optional<std::string> dataDirectory;
};

const std::vector<Paths> kPaths = {
    {"the default library", "/opt/homebrew/bin/parlino-mcp", std::nullopt},
    {"a library folder with a space", "/usr/local/bin/parlino-mcp",
     "/Users/you/Library/Application Support/ParlinoNative"},
    {"quotes, backslashes and a dollar", R"(/home/o'neil/"bin"/parlino\mcp)",
     R"(/home/o'neil/Dictations "2026"/C:\x $HOME)"},
    {"control characters and letters beyond ASCII", "/opt/Zo\u00EB/parlino-mcp",
     "/srv/Diktate f\u00FCr\tdich\n\x01\x7F/\u65E5\u672C"},
};

struct ClientCase {
  std::string_view client;
  const char* file;        // what the lines before the entry must name
  const char* serversKey;  // where the entry lies in the document
  // For a client with a command that registers a server: the program and the
  // words that come before the server's own command line.
  const char* program;
  std::vector<std::string> addWords;
};

const std::vector<ClientCase> kClients = {
    {"claude-desktop",
     "~/Library/Application Support/Claude/claude_desktop_config.json",
     "mcpServers",
     nullptr,
     {}},
    {"claude-code",
     ".mcp.json",
     "mcpServers",
     "claude",
     {"mcp", "add", "--scope", "user", "parlino", "--"}},
    {"codex", "~/.codex/config.toml", "mcp_servers", "codex", {"mcp", "add", "parlino", "--"}},
    {"cursor", "~/.cursor/mcp.json", "mcpServers", nullptr, {}},
    {"vscode", ".vscode/mcp.json", "servers", nullptr, {}},
    {"gemini", "~/.gemini/settings.json", "mcpServers", nullptr, {}},
};

nlohmann::json expectedArguments(const Paths& paths) {
  if (!paths.dataDirectory) return nlohmann::json::array();
  return {"--data-dir", *paths.dataDirectory};
}

// The words a POSIX shell makes of a command line, one per output line.
std::vector<std::string> shellWords(const std::string& commandLine) {
  // printf stands in for the client's program, so the shell's reading of
  // every word after it comes back unchanged.
  const auto space = commandLine.find(' ');
  const ServerRun run =
      runProgram({"/bin/sh", "-c", "printf '%s\\0' " + commandLine.substr(space + 1)}, "");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t end; (end = run.out.find('\0', start)) != std::string::npos; start = end + 1) {
    words.push_back(run.out.substr(start, end - start));
  }
  return words;
}

}  // namespace

TEST(ClientConfig, EveryClientIsNamedAndUnknownNamesGiveNothing) {
  std::vector<std::string_view> names;
  for (const auto& client : kClients) names.push_back(client.client);
  EXPECT_EQ(configurableClients(), names);
  for (const std::string_view other : {"", "Cursor", "claude", "vs-code", "claude-desktop "}) {
    EXPECT_EQ(clientConfig(other, "/usr/bin/parlino-mcp", std::nullopt), std::nullopt) << other;
  }
}

TEST(ClientConfig, JsonEntriesGiveBackTheirPaths) {
  for (const auto& client : kClients) {
    if (client.client == "codex") continue;
    for (const auto& paths : kPaths) {
      SCOPED_TRACE(std::string(client.client) + ", " + paths.what);
      const auto entry = clientEntry(client.client, paths.binary, paths.dataDirectory);
      ASSERT_TRUE(entry);
      EXPECT_EQ(clientConfig(client.client, paths.binary, paths.dataDirectory),
                entry->where + entry->entry);
      EXPECT_NE(entry->where.find(client.file), std::string::npos) << entry->where;

      const auto document = nlohmann::json::parse(entry->entry);
      ASSERT_EQ(document.size(), 1u) << entry->entry;
      const auto& servers = document.at(client.serversKey);
      ASSERT_EQ(servers.size(), 1u);
      const auto& server = servers.at("parlino");
      EXPECT_EQ(server.at("command"), paths.binary);
      EXPECT_EQ(server.at("args"), expectedArguments(paths));
      // VS Code wants the transport named; the others take stdio without it.
      if (client.client == "vscode") {
        EXPECT_EQ(server.at("type"), "stdio");
      } else {
        EXPECT_FALSE(server.contains("type"));
      }
    }
  }
}

TEST(ClientConfig, TomlEntriesGiveBackTheirPathsThroughARealParser) {
  std::vector<std::string> documents;
  for (const auto& paths : kPaths) {
    documents.push_back(clientEntry("codex", paths.binary, paths.dataDirectory)->entry);
  }
  std::string whyNot;
  const auto parsed = parseToml(documents, whyNot);
  if (!parsed) GTEST_SKIP() << whyNot;
  ASSERT_EQ(parsed->size(), kPaths.size());
  for (size_t i = 0; i < kPaths.size(); ++i) {
    SCOPED_TRACE(kPaths[i].what);
    const auto& result = (*parsed)[i];
    ASSERT_TRUE(result.value) << result.error << "\n" << documents[i];
    const nlohmann::json expected = {
        {"mcp_servers",
         {{"parlino", {{"command", kPaths[i].binary}, {"args", expectedArguments(kPaths[i])}}}}}};
    EXPECT_EQ(*result.value, expected) << documents[i];
  }
}

TEST(ClientConfig, CommandsGiveTheShellThePathsUnchanged) {
  for (const auto& client : kClients) {
    if (!client.program) continue;
    for (const auto& paths : kPaths) {
      SCOPED_TRACE(std::string(client.client) + ", " + paths.what);
      const std::string where =
          clientEntry(client.client, paths.binary, paths.dataDirectory)->where;
      // The command stands alone on the line after the client's name.
      const auto start = where.find("\n  ");
      ASSERT_NE(start, std::string::npos) << where;
      const auto end = where.find("\nor ", start);
      ASSERT_NE(end, std::string::npos) << where;
      const std::string command = where.substr(start + 3, end - start - 3);
      ASSERT_TRUE(command.starts_with(std::string(client.program) + " ")) << command;

      std::vector<std::string> expected = client.addWords;
      expected.push_back(paths.binary);
      if (paths.dataDirectory) {
        expected.push_back("--data-dir");
        expected.push_back(*paths.dataDirectory);
      }
      EXPECT_EQ(shellWords(command), expected) << command;
    }
  }
}

TEST(ClientConfig, APathThatIsNotUtf8IsShownRepairedWithAWarning) {
  const auto entry = clientEntry("cursor", "/opt/bad\xFF/parlino-mcp", std::nullopt);
  ASSERT_TRUE(entry);
  EXPECT_NE(entry->where.find("not valid UTF-8"), std::string::npos) << entry->where;
  EXPECT_EQ(nlohmann::json::parse(entry->entry)["mcpServers"]["parlino"]["command"],
            "/opt/bad\uFFFD/parlino-mcp");
  const auto clean = clientEntry("cursor", "/opt/good/parlino-mcp", std::nullopt);
  EXPECT_EQ(clean->where.find("UTF-8"), std::string::npos) << clean->where;
}
