#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/closest_policy.h"
#include "library/search/index_pages.h"
#include "library/search/search_terms.h"
#include "library/search/search_tuning.h"
#include "library/sqlite/connection.h"

namespace parlino {

// A spelling one edit from a word, and how many of the word's first letters
// it begins with: at least the first, which never changes.
struct Spelling {
  std::string text;
  size_t kept = 0;
};

// The spellings one edit from the word of `letters` (code points) whose edit
// falls within its letters 1..n-1: a letter left out, a letter put before
// it, a letter put in its place, or it swapped with the next one. The letters
// put in are a to z and the word's own; none that begins with the whole
// word. Sorted, each once. Those keeping
// fewer than some number of first letters are the ones the range of those
// letters leaves to look up (spellingsToLookUp).
std::vector<Spelling> oneEditSpellings(std::span<const std::string_view> letters);

// The spellings that keep fewer than `kept` of the word's first letters, in
// the order given.
std::vector<std::string> spellingsToLookUp(std::span<const Spelling> spellings, size_t kept);

// How many leading letters of a word to repair (at least one, at most
// `probes.size()`) keep as they are: the one whose cost is least, the index
// pages of the terms starting with those letters (`rangePages(kept)`) plus
// `probes[kept - 1]` exact look-ups at `probePages` each; of equal costs,
// the more letters. One when the pages are not known.
size_t keptLetters(std::span<const size_t> probes, double probePages,
                   const std::function<std::optional<double>(size_t kept)>& rangePages);

// Asks FTS5's vocabulary, for the closest matches of one search, whether a
// word can occur at all and which term stands in for one found nowhere
// (closest_policy's nearestTerm). Its statements live as long as it does,
// inside the caller's read transaction.
class ClosestRepair {
 public:
  ClosestRepair(sqlite::Connection& connection, IndexPages& pages, const SearchTuning& tuning)
      : connection_(connection), pages_(pages), tuning_(tuning) {}

  // False when no term of the index is one `form` could match; true also
  // when the vocabulary could not be read.
  bool mayOccur(const SearchTerm& form);

  // The term standing in for `token`, a word found nowhere: the nearest
  // term some finished dictation holds, the commoner among finished ones of
  // equal distance. Nothing when none is near, the word is too short or too
  // long to repair (SearchTuning), or the vocabulary could not be read.
  std::optional<std::string> repaired(const std::string& token);

 private:
  bool ready();
  std::optional<std::string> firstFrom(const std::string& token);
  int64_t rowsOf(const std::string& term);
  double finishedRows(const IndexedTerm& term);
  void addRange(const std::string& prefix, const RepairWord& word,
                std::vector<IndexedTerm>& candidates);
  std::optional<std::string> nearestFinished(const RepairWord& word,
                                             std::vector<IndexedTerm>& candidates, size_t ranged);

  sqlite::Connection& connection_;
  IndexPages& pages_;
  SearchTuning tuning_;
  std::optional<bool> ready_;
  sqlite::Statement first_;
  sqlite::Statement rows_;
  sqlite::Statement finished_;
};

}  // namespace parlino
