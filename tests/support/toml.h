#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One TOML text as a real TOML parser read it.
struct TomlParse {
  std::optional<nlohmann::json> value;  // the document, as JSON
  std::string error;                    // the parser's message when there is no value
};

// Parses each text with a real TOML parser (tests/integration/toml_to_json.mjs,
// run by node). Nothing when no parser can run here, with the reason in
// `whyNot`, for the test to report as skipped.
std::optional<std::vector<TomlParse>> parseToml(const std::vector<std::string>& documents,
                                                std::string& whyNot);
