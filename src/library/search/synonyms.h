#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlino {

// Words of the same meaning, from the table the build makes of WordNet's
// synsets (wordnet/synonym_table.h): one line a word, "word<TAB>synonym
// synonym ...", sorted by the bytes of the word, lower-case ASCII single
// words only. Looked up in place, by bisecting the text between line
// breaks, so that reading the table is all its loading costs.
class SynonymTable {
 public:
  explicit SynonymTable(std::string text) : text_(std::move(text)) {}

  // The synonyms of `word` as the table lists them, most common sense first:
  // of the word itself or, when the table has no line for it, of the first
  // of its base forms (baseForms) that it has. Nothing for a word it lacks.
  std::vector<std::string_view> of(std::string_view word) const;

  // Whether the table has a line for `word` or one of its base forms, with
  // synonyms or without: whether it is an English word.
  bool knows(std::string_view word) const;

 private:
  std::optional<std::string_view> synonymsOf(std::string_view word) const;

  std::string text_;
};

// `word` and the base forms it may be an inflection of by the regular
// endings of English's nouns ("pictures": "picture", "pictur"; "boxes":
// "boxe", "box"), as WordNet's own lookup undoes them, word first; the
// irregular ones ("mice") and adjectives' comparatives ("larger") are lines
// of the table.
std::vector<std::string> baseForms(std::string_view word);

// The synonym table of the process: found at the first of `paths` that
// holds a file, read on first use, since most sessions never need it; no
// file, no table. Not copyable: the search keeps a pointer to it.
class Synonyms {
 public:
  explicit Synonyms(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  Synonyms(const Synonyms&) = delete;
  Synonyms& operator=(const Synonyms&) = delete;

  // A table no bigger than this is surely ours; a bigger file is not read.
  static constexpr size_t kLargestTable = size_t{16} << 20;

  // The table, read now if it was not read yet; null when none was found.
  const SynonymTable* table();

 private:
  std::vector<std::string> paths_;
  bool read_ = false;
  std::optional<SynonymTable> table_;
};

}  // namespace parlino
