#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parlino {

// One dictation as the tools show it.
struct Dictation {
  std::string id;
  double createdAt = 0;  // seconds since 1970-01-01T00:00:00Z
  std::string text;      // the final text, or the raw transcript when there is none
  std::optional<std::string> rawText;
  std::optional<std::string> appName;
  double duration = 0;
  // Its place in the library, newest largest: what pages of answers are cut by.
  int64_t seq = 0;
};

// What a search found. When the words together match nothing, `dictations`
// may hold the closest matches instead: those holding the words in `kept`,
// found by leaving out those in `leftOut` (then never empty).
struct SearchResult {
  std::vector<Dictation> dictations;
  std::vector<std::string> kept;
  std::vector<std::string> leftOut;
};

// One entry of the personal dictionary.
struct DictionaryEntry {
  std::string term;
  std::optional<std::string> replacement;
};

}  // namespace parlino
