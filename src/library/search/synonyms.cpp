#include "library/search/synonyms.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <utility>

namespace parlino {

namespace {

// The regular endings of nouns and what each gives back, in WordNet's
// order, and the two "-es" of its verbs. Not the verbs' "-ed" and "-ing":
// the table holds nouns and adjectives, and a verb's form read as the noun
// of its letters means something else ("paused" is no "break", "renting"
// no "rip", "booked" no "volume"). Not the adjectives' "-er" and "-est"
// either, which would read nouns so ending as others ("planter" as
// "plant", "toner" as "tone"): the table lists adjectives' regular
// comparatives and superlatives as lines of their own.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kEndings{{
    {"s", ""},
    {"ses", "s"},
    {"xes", "x"},
    {"zes", "z"},
    {"ches", "ch"},
    {"shes", "sh"},
    {"men", "man"},
    {"ies", "y"},
    {"es", "e"},
    {"es", ""},
}};

// A base shorter than this is no word the table would help with.
constexpr size_t kShortestBase = 2;

std::vector<std::string_view> split(std::string_view synonyms) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < synonyms.size()) {
    size_t end = synonyms.find(' ', at);
    if (end == std::string_view::npos) end = synonyms.size();
    if (end > at) words.push_back(synonyms.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::vector<std::string> baseForms(std::string_view word) {
  std::vector<std::string> forms{std::string(word)};
  for (const auto& [ending, replacement] : kEndings) {
    if (!word.ends_with(ending) ||
        word.size() - ending.size() + replacement.size() < kShortestBase) {
      continue;
    }
    std::string base(word.substr(0, word.size() - ending.size()));
    base += replacement;
    if (std::find(forms.begin(), forms.end(), base) == forms.end())
      forms.push_back(std::move(base));
  }
  return forms;
}

std::optional<std::string_view> SynonymTable::synonymsOf(std::string_view word) const {
  const std::string_view text = text_;
  // Every line starting in [low, high) may still be the word's; low is
  // always where a line starts.
  size_t low = 0;
  size_t high = text.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const size_t before = middle == 0 ? std::string_view::npos : text.rfind('\n', middle - 1);
    const size_t start = before == std::string_view::npos ? 0 : before + 1;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    const std::string_view key = line.substr(0, tab);
    if (key == word) {
      return tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
    }
    if (key < word) {
      low = end + 1;
    } else {
      high = start;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> SynonymTable::of(std::string_view word) const {
  if (word.empty()) return {};
  for (const std::string& form : baseForms(word)) {
    if (const auto synonyms = synonymsOf(form)) return split(*synonyms);
  }
  return {};
}

bool SynonymTable::knows(std::string_view word) const {
  if (word.empty()) return false;
  const std::vector<std::string> forms = baseForms(word);
  return std::any_of(forms.begin(), forms.end(),
                     [&](const std::string& form) { return synonymsOf(form).has_value(); });
}

const SynonymTable* Synonyms::table() {
  if (!read_) {
    read_ = true;
    for (const std::string& path : paths_) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(path, error)) continue;
      std::ifstream file(path, std::ios::binary);
      if (!file) continue;
      file.seekg(0, std::ios::end);
      const std::streamoff size = file.tellg();
      if (size < 0 || static_cast<size_t>(size) > kLargestTable) break;
      std::string text(static_cast<size_t>(size), '\0');
      file.seekg(0);
      if (!file.read(text.data(), size)) break;
      table_.emplace(std::move(text));
      break;
    }
  }
  return table_ ? &*table_ : nullptr;
}

}  // namespace parlino
