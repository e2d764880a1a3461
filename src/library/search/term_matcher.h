#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/ascii_folding.h"
#include "library/search/fts_tokenizer.h"
#include "library/search/search_terms.h"

namespace parlino {

// Whether a column of `texts` may hold all the tokens of each term of
// `wanted` (bit i for terms[i]): false only where some term has an ASCII
// token that neither text, as `folding` reads it, holds where a token may
// start, case aside. Where the tokenizer's tokens are runs of the text's own
// bytes (FtsTokenizer::tokensAreRuns), a term so missing matches neither,
// and a row is ruled out without its texts being cut into tokens, at a
// small share of the cost: "next" inside "annexed" rules nothing in.
// `folded` is kept between calls for its room.
bool mayHoldAll(const std::array<std::string_view, 2>& texts, std::span<const SearchTerm> terms,
                uint32_t wanted, AsciiFolding& folding, std::array<std::string, 2>& folded);

// Tells which search terms a row's indexed texts hold, by the rule FTS5
// applies to a quoted prefix term: the term's tokens appear one after the
// other in one column, the last one as a prefix of a token (or that token
// whole, for a term SearchTerm::exact).
class TermMatcher {
 public:
  TermMatcher(const FtsTokenizer& tokenizer, std::span<const SearchTerm> terms);

  // Bit i is set when terms[i] matches the column's text; `wanted` names the
  // terms to look for. A `cut` text is the beginning of a longer one: a token
  // that reaches its end may go on past it, so only the tokens before are
  // read, and a term found among them is surely in the whole text.
  uint32_t match(std::string_view column, bool cut, uint32_t wanted);

 private:
  class Reader;

  const FtsTokenizer& tokenizer_;
  std::span<const SearchTerm> terms_;
  // The last tokens read, as many as come before the last of the longest
  // term, in turn: a term is checked where its last token comes, so a text
  // is read only until every term wanted is found, and no more of it is held
  // than a term spans.
  std::vector<std::string> recent_;
};

}  // namespace parlino
