// Details: WordNet's files as its database manual (wndb(5WN)) lays them out.
// index.POS holds a line a lemma, after a license header whose lines begin
// with a space:
//   lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
// with the synsets in the order of the lemma's senses, most common first.
// data.POS holds a line a synset, found by its offset, which is the byte
// offset of the line in the file:
//   synset_offset lex_filenum ss_type w_cnt word lex_id [word lex_id...] p_cnt ...
// where w_cnt is two hex digits, a word's spaces are underscores, and an
// adjective may carry its syntactic marker in parentheses ("galore(ip)").
// POS.exc holds a line an irregular form: "inflected base [base...]".
// cntlist.rev counts the senses seen in the tagged corpus, a line a sense:
//   lemma%ss_type:lex_filenum:lex_id:head_word:head_id sense_number tag_cnt
#include "synonym_table.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace parlino::wordnet {

namespace {

constexpr size_t kShortestWord = 2;
// The number of adjectives in sense keys and PartOfSpeech.
constexpr int kAdjective = 3;
constexpr size_t kShortestSynonym = 3;

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

template <typename Each>
void forEachLine(std::string_view text, Each each) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(at, end - at));
    at = end + 1;
  }
}

std::optional<uint64_t> number(std::string_view text, int base = 10) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool plainWord(std::string_view word, size_t shortest) {
  return word.size() >= shortest &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The words of the synset at `offset` of a data file, markers taken off;
// nothing when no synset line starts there.
std::vector<std::string_view> synsetWords(std::string_view data, uint64_t offset) {
  if (offset >= data.size() || (offset > 0 && data[offset - 1] != '\n')) return {};
  size_t end = data.find('\n', offset);
  if (end == std::string_view::npos) end = data.size();
  const std::vector<std::string_view> f = fields(data.substr(offset, end - offset));
  if (f.size() < 4 || number(f[0]) != offset) return {};
  const auto count = number(f[3], 16);
  if (!count || f.size() < 4 + 2 * *count) return {};
  std::vector<std::string_view> words;
  for (uint64_t i = 0; i < *count; ++i) {
    std::string_view word = f[4 + 2 * i];
    if (const size_t marker = word.find('('); marker != std::string_view::npos) {
      word = word.substr(0, marker);
    }
    words.push_back(word);
  }
  return words;
}

bool vowel(char c) {
  return std::string_view("aeiou").find(c) != std::string_view::npos;
}

// Whether English grades an adjective by endings ("cheaper") rather than by
// "more" ("more wooden"): one syllable, or two ending in "-y", "-le", "-er"
// or "-ow"; syllables counted as groups of vowels, a final "e" silent.
bool gradedByEndings(std::string_view word) {
  const std::string_view spoken =
      word.size() > 2 && word.ends_with('e') ? word.substr(0, word.size() - 1) : word;
  int syllables = 0;
  bool inVowel = false;
  for (size_t i = 0; i < spoken.size(); ++i) {
    const bool isVowel = vowel(spoken[i]) || (spoken[i] == 'y' && i > 0);
    if (isVowel && !inVowel) ++syllables;
    inVowel = isVowel;
  }
  if (syllables <= 1) return true;
  return syllables == 2 && (word.ends_with('y') || word.ends_with("le") || word.ends_with("er") ||
                            word.ends_with("ow"));
}

// The comparative and the superlative of an adjective by English's regular
// endings: "larger", "largest"; "happier", "happiest"; "cheaper",
// "cheapest".
std::vector<std::string> gradedForms(const std::string& word) {
  if (word.ends_with('e')) return {word + "r", word + "st"};
  if (word.size() >= 2 && word.back() == 'y' && !vowel(word[word.size() - 2])) {
    const std::string stem = word.substr(0, word.size() - 1);
    return {stem + "ier", stem + "iest"};
  }
  return {word + "er", word + "est"};
}

// One sense of a word: where its synset is, and how often it was seen.
struct Sense {
  size_t part = 0;
  size_t rank = 0;  // among the word's senses in that part of speech
  uint64_t offset = 0;
  uint64_t seen = 0;
};

// The senses of an index line's lemma seen in the tagged corpus, in
// WordNet's order; nothing for a header line or a lemma never seen.
std::optional<std::pair<std::string_view, std::vector<Sense>>> sensesOf(std::string_view line,
                                                                        size_t part) {
  if (line.empty() || line.front() == ' ') return std::nullopt;
  const std::vector<std::string_view> f = fields(line);
  if (f.size() < 4) return std::nullopt;
  const auto pointers = number(f[3]);
  if (!pointers || f.size() < 6 + *pointers) return std::nullopt;
  const auto synsets = number(f[2]);
  const auto tagged = number(f[5 + *pointers]);
  const size_t first = 6 + *pointers;
  if (!synsets || !tagged || *tagged == 0 || f.size() < first + *synsets) return std::nullopt;
  std::vector<Sense> senses;
  for (uint64_t i = 0; i < std::min(*synsets, *tagged); ++i) {
    if (const auto offset = number(f[first + i])) senses.push_back({part, i, *offset, 0});
  }
  return std::pair{f[0], std::move(senses)};
}

// Sets how often each sense was seen from cntlist.rev's lines,
// "lemma%type:...  sense_number tag_cnt"; an adjective satellite (type 5)
// counts as an adjective.
void countSeen(std::string_view counts, std::span<const PartOfSpeech> parts,
               std::map<std::string, std::vector<Sense>, std::less<>>& senses) {
  forEachLine(counts, [&](std::string_view line) {
    const std::vector<std::string_view> f = fields(line);
    if (f.size() != 3) return;
    const size_t percent = f[0].find('%');
    if (percent == std::string_view::npos || percent + 1 >= f[0].size()) return;
    const auto word = senses.find(f[0].substr(0, percent));
    const auto rank = number(f[1]);
    const auto seen = number(f[2]);
    if (word == senses.end() || !rank || *rank == 0 || !seen) return;
    int type = f[0][percent + 1] - '0';
    if (type == 5) type = 3;
    for (Sense& sense : word->second) {
      if (parts[sense.part].number == type && sense.rank + 1 == *rank) sense.seen = *seen;
    }
  });
}

// The senses a word keeps, most seen first (or in WordNet's order, rank by
// rank, without counts).
std::vector<Sense> keptSenses(std::vector<Sense> senses, const TableLimits& limits) {
  std::stable_sort(senses.begin(), senses.end(), [](const Sense& a, const Sense& b) {
    return a.seen != b.seen ? a.seen > b.seen : a.rank < b.rank;
  });
  const uint64_t most = senses.empty() ? 0 : senses.front().seen;
  std::vector<Sense> kept;
  for (const Sense& sense : senses) {
    if (static_cast<int>(kept.size()) == limits.senses) break;
    if (sense.seen * static_cast<uint64_t>(limits.rareShare) < most) break;
    kept.push_back(sense);
  }
  return kept;
}

}  // namespace

std::string synonymTable(std::span<const PartOfSpeech> parts, std::string_view counts,
                         const TableLimits& limits) {
  std::map<std::string, std::vector<Sense>, std::less<>> senses;
  for (size_t p = 0; p < parts.size(); ++p) {
    forEachLine(parts[p].index, [&](std::string_view line) {
      auto found = sensesOf(line, p);
      if (!found || !plainWord(found->first, kShortestWord)) return;
      auto& all = senses[std::string(found->first)];
      all.insert(all.end(), found->second.begin(), found->second.end());
    });
  }
  countSeen(counts, parts, senses);

  std::map<std::string, std::vector<std::string>, std::less<>> table;
  for (const auto& [word, all] : senses) {
    std::vector<std::string> synonyms;
    std::set<std::string_view> seen{word};
    bool read = false;  // whether a synset of the word was found
    for (const Sense& sense : keptSenses(all, limits)) {
      const std::vector<std::string_view> words = synsetWords(parts[sense.part].data, sense.offset);
      read = read || !words.empty();
      for (const std::string_view synonym : words) {
        if (static_cast<int>(synonyms.size()) == limits.synonyms) break;
        if (!plainWord(synonym, kShortestSynonym) || !seen.insert(synonym).second) continue;
        synonyms.emplace_back(synonym);
      }
    }
    // A word without synonyms of one word is still a word: its line says
    // the server should not read it as a misspelling of another.
    if (read) table.emplace(word, std::move(synonyms));
  }

  // An irregular form reads as its base form, and so as the base's synonyms,
  // unless it is a word of its own ("left", "found").
  std::map<std::string, std::vector<std::string>, std::less<>> irregular;
  for (const PartOfSpeech& part : parts) {
    forEachLine(part.exceptions, [&](std::string_view line) {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() < 2 || !plainWord(f[0], kShortestWord) || senses.contains(f[0])) return;
      const auto base = table.find(f[1]);
      if (base == table.end()) return;
      std::vector<std::string>& synonyms = irregular[std::string(f[0])];
      const auto add = [&](std::string_view synonym) {
        if (static_cast<int>(synonyms.size()) < limits.synonyms && synonym != f[0] &&
            plainWord(synonym, kShortestSynonym) &&
            std::find(synonyms.begin(), synonyms.end(), synonym) == synonyms.end()) {
          synonyms.emplace_back(synonym);
        }
      };
      add(f[1]);
      for (const std::string& synonym : base->second) add(synonym);
    });
  }
  table.merge(irregular);

  // The comparative and superlative an adjective makes by the regular
  // endings ("cheaper", "largest", "happier") read as the adjective, which
  // comes first among its synonyms, unless they are words of their own
  // ("lighter"), the adjective's are irregular ("bigger"), English grades
  // it with "more" ("wooden"), or the word is mostly something else
  // ("picture"). The server
  // undoes no "-er" or "-est" itself: a noun ending so ("planter", "toner")
  // is no form of the noun its letters leave ("plant", "tone").
  std::set<std::string, std::less<>> irregularBases;
  for (const PartOfSpeech& part : parts) {
    if (part.number != kAdjective) continue;
    forEachLine(part.exceptions, [&](std::string_view line) {
      const std::vector<std::string_view> f = fields(line);
      if (f.size() >= 2) irregularBases.emplace(f[1]);
    });
  }
  std::map<std::string, std::vector<std::string>, std::less<>> graded;
  for (const auto& [word, all] : senses) {
    const std::vector<Sense> kept = keptSenses(all, limits);
    const bool adjective = !kept.empty() && parts[kept.front().part].number == kAdjective;
    const auto line = table.find(word);
    if (!adjective || line == table.end() || irregularBases.contains(word) ||
        !gradedByEndings(word)) {
      continue;
    }
    for (const std::string& form : gradedForms(word)) {
      if (senses.contains(form) || table.contains(form)) continue;
      std::vector<std::string> synonyms{word};
      for (const std::string& synonym : line->second) {
        if (static_cast<int>(synonyms.size()) == limits.synonyms) break;
        if (synonym != form) synonyms.push_back(synonym);
      }
      graded.emplace(form, std::move(synonyms));
    }
  }
  table.merge(graded);

  std::string text;
  for (const auto& [word, synonyms] : table) {
    text += word;
    char separator = '\t';
    for (const std::string& synonym : synonyms) {
      text += separator;
      text += synonym;
      separator = ' ';
    }
    text += '\n';
  }
  return text;
}

}  // namespace parlino::wordnet
