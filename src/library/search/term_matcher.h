#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/fts_tokenizer.h"
#include "library/search/search_terms.h"

namespace parlino {

// Tells which search terms a row's indexed texts hold, by the rule FTS5
// applies to a quoted prefix term: the term's tokens appear one after the
// other in one column, the last one as a prefix of a token.
class TermMatcher {
 public:
  TermMatcher(const FtsTokenizer& tokenizer, std::span<const SearchTerm> terms);

  // Bit i is set when terms[i] matches the column's text; `wanted` names the
  // terms to look for. A `cut` text is the beginning of a longer one: a token
  // that reaches its end may go on past it, so only the tokens before are
  // read, and a term found among them is surely in the whole text.
  uint32_t match(std::string_view column, bool cut, uint32_t wanted);

 private:
  bool holds(const SearchTerm& term) const;

  const FtsTokenizer& tokenizer_;
  std::span<const SearchTerm> terms_;
  std::string bytes_;  // the tokens of the column at hand, end to end
  std::vector<std::pair<uint32_t, uint32_t>> tokens_;  // offset and size in bytes_
};

}  // namespace parlino
