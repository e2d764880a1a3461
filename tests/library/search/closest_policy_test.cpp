// The closest matches' choices as pure functions: which words rank, how far
// a repair may reach, and which term wins.

#include "library/search/closest_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlino;

namespace {

SearchTerm term(const std::string& text, std::vector<std::string> tokens) {
  return {.text = text, .tokens = std::move(tokens), .ends = {}};
}

TEST(ClosestPolicy, ContentWordsLeaveOutFunctionWords) {
  struct Case {
    std::vector<SearchTerm> terms;
    std::vector<size_t> content;
  };
  const Case cases[] = {
      // Question and frame words go; the subjects stay, in order.
      {{term("When", {"when"}), term("does", {"does"}), term("the", {"the"}),
        term("newsletter", {"newsletter"}), term("go", {"go"}), term("out", {"out"})},
       {3, 4}},
      // Pieces of contractions and fillers are function words too.
      {{term("don", {"don"}), term("t", {"t"}), term("um", {"um"}), term("Anna", {"anna"})}, {3}},
      // Only function words: all of them, since they are all there is.
      {{term("what", {"what"}), term("is", {"is"}), term("it", {"it"})}, {0, 1, 2}},
      // A word without tokens never counts; a repeat counts once.
      {{term("\u24d0", {}), term("budget", {"budget"}), term("Budget", {"budget"})}, {1}},
      // A word of several tokens is never a function word.
      {{term("a\u200db", {"a", "b"}), term("the", {"the"})}, {0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contentWords(c.terms), c.content) << (c.terms.empty() ? "" : c.terms[0].text);
  }
}

TEST(ClosestPolicy, EditDistanceCountsLettersAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    int most;
    int distance;
  };
  const Case cases[] = {
      {"meeting", "meeting", 2, 0}, {"meetting", "meeting", 2, 1}, {"reveiw", "review", 2, 1},
      {"budgett", "budget", 2, 1},  {"kitten", "sitting", 3, 3},   {"kitten", "sitting", 2, 3},
      {"zurich", "zürich", 2, 1},   {"ab", "abcdef", 2, 3},        {"", "abc", 5, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b, c.most), c.distance) << c.a << " " << c.b;
  }
}

TEST(ClosestPolicy, NearestTermKeepsTheFirstLetterAndPrefersTheCommoner) {
  const std::vector<IndexedTerm> terms = {
      {"budget", 40}, {"budge", 2},  {"nudget", 900}, {"meeting", 50}, {"melting", 70},
      {"cat", 5},     {"cot", 9},    {"cut", 9},      {"review", 30},  {"reviews", 8},
      {"plan", 3},    {"planet", 1}, {"zurich", 4},
  };
  struct Case {
    const char* token;
    const char* nearest;  // "" for none
  };
  const Case cases[] = {
      {"budgett", "budget"},    // one letter too many
      {"reveiw", "review"},     // two letters swapped
      {"meetting", "meeting"},  // "melting" is two edits away
      {"meeing", "meeting"},    // as near as "melting"? no: one edit, "melting" two
      {"cet", "cot"},           // three at one edit: the commoner, then the first in order
      {"ca", ""},               // the only term it begins is no repair
      {"plna", "plan"},         // four letters: one edit
      {"plnaett", "planet"},    // seven letters: two edits
      {"zrch", ""},             // four letters may not reach two edits
      {"udget", ""},            // the first letter must match
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto nearest = nearestTerm(c.token, terms);
    EXPECT_EQ(nearest.value_or(""), c.nearest) << c.token;
  }
}

}  // namespace
