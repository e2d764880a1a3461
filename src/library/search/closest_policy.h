#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/search_terms.h"

namespace parlino {

// The closest matches' choices, as pure functions over plain values; the
// statements around them only gather the values.

// The indexes of the terms the closest matches rank by: the content words,
// those with tokens that are not function words (isFunctionWord); when every
// word is one, all words with tokens, since they are then all the question
// holds. A word repeated counts once.
std::vector<size_t> contentWords(std::span<const SearchTerm> terms);

// The distance between two tokens in code points: insertions, deletions,
// substitutions and swaps of two neighbours each count one. Anything above
// `most` is reported as most + 1; lengths further apart than that are not
// compared at all.
int editDistance(std::string_view a, std::string_view b, int most);

// How far a term may be from a word found nowhere and still stand in for it:
// none under three letters, one edit up to five, two beyond; a short word
// has too many neighbours one edit away for any of them to mean much, and
// each repair reads the index's terms of one letter.
int repairDistance(std::string_view token);

// A term of the index with the number of rows that hold it.
struct IndexedTerm {
  std::string term;
  int64_t rows = 0;
};

// The term that stands in for `token`, a word found nowhere: of the terms
// with its first letter within repairDistance, the nearest; of those equally
// near, the one in more rows, then the first in order. Nothing when none is
// near enough.
std::optional<std::string> nearestTerm(std::string_view token, std::span<const IndexedTerm> terms);

}  // namespace parlino
