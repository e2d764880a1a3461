#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The outcome of running the server once to the end of its input.
struct ServerRun {
  std::string out;
  std::string err;
  int exitStatus = -1;  // the exit code, or 128 + signal number
};

struct RunOptions {
  std::vector<std::string> arguments;  // after the program name
  // Variables to set (a value) or remove (nothing); the rest is inherited.
  std::map<std::string, std::optional<std::string>> environment;
  std::string workingDirectory;  // empty: the test's own
};

// Runs the real parlino-mcp binary with `input` as its whole standard input.
ServerRun runServer(const std::string& input, const RunOptions& options = {});

// Runs any program the same way; a program without a slash is looked up in
// PATH. Throws std::runtime_error when it cannot be started.
ServerRun runProgram(const std::vector<std::string>& command, const std::string& input);

// Runs the server on a library directory, PARLINO_DATA_DIR pointing at it.
ServerRun runServerOn(const std::string& dataDirectory, const std::string& input);

// Splits output into lines, each without its line feed; fails the test when
// the output does not end in a line feed.
std::vector<std::string> outputLines(const std::string& out);

// The parsed answer lines.
std::vector<nlohmann::json> answers(const std::string& out);

// One line of a request: {"jsonrpc":"2.0","id":id,"method":method,"params":params}.
std::string request(const nlohmann::json& id, const std::string& method,
                    const nlohmann::json& params = nlohmann::json::object());

// A tools/call request line for `name` with `arguments`.
std::string toolCallRequest(const nlohmann::json& id, const std::string& name,
                            const nlohmann::json& arguments = nlohmann::json::object());

// The text and error flag of a tool result answer; fails the test on a
// malformed result.
struct ToolText {
  std::string text;
  bool isError = false;
};
ToolText toolText(const nlohmann::json& answer);

// The ids of the records in a tool text, in order, read from their header lines.
std::vector<std::string> idsOf(const std::string& text);

// Runs one tool call against a library directory and returns its result.
ToolText callOn(const std::string& dataDirectory, const std::string& name,
                const nlohmann::json& arguments = nlohmann::json::object());
