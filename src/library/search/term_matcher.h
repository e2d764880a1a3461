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

  // Bit i is set when terms[i] matches; `wanted` names the terms to look for.
  uint32_t match(std::span<const std::string_view> columns, uint32_t wanted);

 private:
  bool holds(const SearchTerm& term) const;

  const FtsTokenizer& tokenizer_;
  std::span<const SearchTerm> terms_;
  std::string bytes_;  // the tokens of the column at hand, end to end
  std::vector<std::pair<uint32_t, uint32_t>> tokens_;  // offset and size in bytes_
};

}  // namespace parlino
