/*
 * Hands all the texts to a node script in one run, as one line holding a JSON array, and turns the
 * JSON it prints into one result per element.
 */
#include "support/toml.h"

#include "support/paths.h"
#include "support/process.h"

namespace {

// The exit status a test script gives when what it needs is not installed.
constexpr int kSkipped = 77;

}  // namespace

std::optional<std::vector<TomlParse>> parseToml(const std::vector<std::string>& documents,
                                                std::string& whyNot) {
  if (std::string(kNodeProgram).empty()) {
    whyNot = "node is not installed (scripts/deps installs it), so no TOML parser can run";
    return std::nullopt;
  }
  const std::string script = std::string(kSourceDirectory) + "/tests/integration/toml_to_json.mjs";
  const ServerRun run = runProgram({kNodeProgram, script}, nlohmann::json(documents).dump() + "\n");
  // Tested before the general failure below: 77 is non-zero too and would otherwise throw instead
  // of reporting a skip.
  if (run.exitStatus == kSkipped) {
    whyNot = run.out;
    return std::nullopt;
  }
  if (run.exitStatus != 0) throw std::runtime_error("the TOML parser failed: " + run.err);

  std::vector<TomlParse> parses;
  for (const auto& result : nlohmann::json::parse(run.out)) {
    TomlParse parse;
    // The key's presence decides, not its content, so an empty document still counts as parsed.
    if (result.contains("value")) {
      parse.value = result["value"];
    } else {
      parse.error = result.value("error", "");
    }
    parses.push_back(std::move(parse));
  }
  return parses;
}
