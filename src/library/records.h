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

// A word of a search found nowhere, and the indexed term read in its place.
struct WordRepair {
  std::string typed;
  std::string read;
};

// How closest matches were found when every word was in too many dictations
// to rank by: by how many of the words each holds, newest first among as
// many. `wholeLibrary`: those holding all the words were looked for in the
// whole library; `newestScanned`, when set: those holding fewer only among that
// many of the newest dictations, where more of them may lie further back.
struct ByWordsHeld {
  bool wholeLibrary = false;
  std::optional<int64_t> newestScanned;
};

// A word of a question read as where a dictation was made: "email" as
// dictated in "a mail app".
struct AppReading {
  std::string word;
  std::string app;
};

// A word of a question and the words of the same meaning it was also read
// as, those that weighed in the ranking; `foundNowhere`: the word itself is
// in no finished dictation, and they stood in for it.
struct WordSynonyms {
  std::string word;
  std::vector<std::string> read;
  bool foundNowhere = false;
};

// The words closest matches were ranked by, for the line that says so: the
// content words as read (a repaired word by the term read in its place),
// the words repaired, the words found nowhere with no term near them,
// when not by bm25, how the rows were chosen, and the synonyms read.
struct ClosestWords {
  std::vector<std::string> used;
  std::vector<WordRepair> repaired;
  std::vector<std::string> unknown;
  std::optional<ByWordsHeld> byWordsHeld;
  std::vector<AppReading> apps{};
  std::vector<WordSynonyms> synonyms{};
};

// What a search found. When the words together match nothing, `dictations`
// may hold the closest matches instead, best first, and `closest` says which
// words they were ranked by; `folded` then holds, for each, the ids of its
// near-copies not shown (none for an exact answer).
struct SearchResult {
  std::vector<Dictation> dictations;
  std::optional<ClosestWords> closest;
  std::vector<std::vector<std::string>> folded;
};

// The ids a person's typing may go on to, newest first.
struct IdMatches {
  std::vector<std::string> ids;
  // How many match in all, when that is known.
  std::optional<int64_t> total;
  // Whether more match than `ids` holds.
  bool more = false;
};

// One entry of the personal dictionary.
struct DictionaryEntry {
  std::string term;
  std::optional<std::string> replacement;
};

}  // namespace parlino
