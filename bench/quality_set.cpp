/*
 * Turns the JSON of planted dictations into checked structs, and finds which of those dictations a
 * text could be mistaken for. The loader checks each entry by itself first, then builds a
 * DistinctWords over the finished list and runs the texts through it, because uniqueness can only
 * be judged once every entry is known. The matcher gives each distinct word one bit within its
 * dictation and reports a dictation when all its bits have been seen. Both halves share one notion
 * of a word byte, so a distinct word that passes the loader is one the matcher can find.
 */
#include "quality_set.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace parlino {

namespace {

bool oneOf(std::string_view value, const auto& allowed) {
  return std::find(std::begin(allowed), std::end(allowed), value) != std::end(allowed);
}

// A word is a run of ASCII letters and digits or of any non-ASCII bytes:
// close enough to the index's own tokenizer for English text.
bool wordByte(unsigned char c) {
  // Capitals don't count: heldBy lowers the text before it asks, and the loader relies on this to
  // reject distinct words with capitals.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
}

}  // namespace

std::vector<PlantedDictation> loadQualitySet(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(path + ": " + error.what());
  }

  std::vector<PlantedDictation> planted;
  std::set<std::string> ids;
  for (const auto& entry : document.at("dictations")) {
    PlantedDictation dictation;
    dictation.id = entry.at("id").get<std::string>();
    dictation.ageDays = entry.at("age_days").get<int>();
    dictation.app = entry.at("app").get<std::string>();
    dictation.text = entry.at("text").get<std::string>();
    dictation.distinct = entry.at("distinct").get<std::vector<std::string>>();
    // Related texts and copies may be absent and are then empty; the fields read with at() must be
    // present.
    dictation.related = entry.value("related", std::vector<std::string>{});
    dictation.copies = entry.value("copies", std::vector<std::string>{});
    const std::string where = path + ": dictation " + dictation.id;
    if (!ids.insert(dictation.id).second) throw std::runtime_error(where + " comes twice");
    if (dictation.distinct.empty() || dictation.distinct.size() > 8) {
      throw std::runtime_error(where + " needs one to eight distinct words");
    }
    for (const auto& word : dictation.distinct) {
      // A capital, space or hyphen here could never match, since heldBy compares lower-case text
      // within a single run of word bytes.
      if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) {
            return wordByte(static_cast<unsigned char>(c));
          })) {
        throw std::runtime_error(where +
                                 ": a distinct word is written in lower case, letters "
                                 "and digits only (\"" +
                                 word + "\")");
      }
    }
    std::set<std::string> kinds;
    for (const auto& question : entry.at("questions")) {
      QualityQuestion asked;
      asked.kind = question.at("kind").get<std::string>();
      asked.variant = question.value("variant", "");
      asked.text = question.at("text").get<std::string>();
      if (!oneOf(asked.kind, kQuestionKinds)) {
        throw std::runtime_error(where + ": unknown kind " + asked.kind);
      }
      // Both sides must agree: "natural" with no variant gives false and false and passes, while
      // "variant" with no variant gives true and false and throws.
      if ((asked.kind == "variant") != oneOf(asked.variant, kVariantKinds)) {
        throw std::runtime_error(where +
                                 ": a variant, and only a variant, names one of form, "
                                 "misspelling or synonym (\"" +
                                 asked.text + "\")");
      }
      kinds.insert(asked.kind);
      dictation.questions.push_back(std::move(asked));
    }
    if (!std::all_of(std::begin(kRequiredKinds), std::end(kRequiredKinds),
                     [&](std::string_view kind) { return kinds.count(std::string(kind)) > 0; })) {
      throw std::runtime_error(where + " needs a question of every kind");
    }
    planted.push_back(std::move(dictation));
  }
  if (planted.empty()) throw std::runtime_error(path + " plants no dictation");

  // Each text holds its own distinct words and no other dictation's, or a
  // question could have two right answers.
  DistinctWords distinct(planted);
  for (size_t i = 0; i < planted.size(); ++i) {
    // The result must be exactly {i}: an empty list means the text lacks one of its own words, and
    // a further index means it also answers for another dictation.
    if (distinct.heldBy(planted[i].text) != std::vector<size_t>{i}) {
      throw std::runtime_error(path + ": dictation " + planted[i].id +
                               " must hold all of its own distinct words and not all of any "
                               "other dictation's");
    }
    // These texts may share some distinct words with a planted dictation, but not the full set of
    // any.
    std::vector<std::string> others = planted[i].related;
    others.insert(others.end(), planted[i].copies.begin(), planted[i].copies.end());
    for (const auto& text : others) {
      if (!distinct.heldBy(text).empty()) {
        throw std::runtime_error(path + ": the related text \"" + text +
                                 "\" holds all the distinct words of a planted dictation");
      }
    }
  }
  return planted;
}

// The keys of starts_ are views into the strings of `planted`, so that vector must be neither
// changed nor destroyed while this object is in use. One word may belong to several dictations,
// hence a list per key. Three words give the bits 1, 2 and 4, and allBits_ 7.
DistinctWords::DistinctWords(const std::vector<PlantedDictation>& planted)
    : allBits_(planted.size()), seen_(planted.size()) {
  std::set<size_t> lengths;
  for (size_t i = 0; i < planted.size(); ++i) {
    for (unsigned bit = 0; bit < planted[i].distinct.size(); ++bit) {
      const std::string& word = planted[i].distinct[bit];
      starts_[word].emplace_back(i, 1u << bit);
      allBits_[i] |= 1u << bit;
      lengths.insert(word.size());
    }
  }
  // The set has dropped repeated lengths and sorted the rest; heldBy needs the ascending order to
  // stop early.
  lengths_.assign(lengths.begin(), lengths.end());
}

// Works in member buffers that the next call overwrites, so one object can't serve two calls at
// once. The indexes come in the order in which the text first touches each dictation, not sorted.
std::vector<size_t> DistinctWords::heldBy(std::string_view text) {
  lower_.assign(text);
  for (char& c : lower_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // Clears just the entries the previous call set, which spares a pass over every planted
  // dictation for each text.
  for (const size_t i : touched_) seen_[i] = 0;
  touched_.clear();

  const std::string_view all(lower_);
  size_t position = 0;
  while (position < all.size()) {
    while (position < all.size() && !wordByte(static_cast<unsigned char>(all[position]))) {
      ++position;
    }
    size_t end = position;
    while (end < all.size() && wordByte(static_cast<unsigned char>(all[end]))) ++end;
    // Looks up the beginnings of the word, not the whole word: with lengths 3, 6 and 10,
    // "budgeting" is tried as "bud" and "budget", then the loop stops because 10 exceeds its 9
    // bytes.
    for (const size_t length : lengths_) {
      if (length > end - position) break;
      const auto found = starts_.find(all.substr(position, length));
      if (found == starts_.end()) continue;
      for (const auto& [dictation, bit] : found->second) {
        // Must come before the bit is set: zero means not yet touched, which keeps each dictation
        // in the list once.
        if (seen_[dictation] == 0) touched_.push_back(dictation);
        seen_[dictation] |= bit;
      }
    }
    position = end;
  }
  std::vector<size_t> held;
  for (const size_t i : touched_) {
    // Repeats of a word set the same bit again, so with allBits_ 7 a text holding just the first
    // two words stays at 3 however often they occur.
    if (seen_[i] == allBits_[i]) held.push_back(i);
  }
  return held;
}

}  // namespace parlino
