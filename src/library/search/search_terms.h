#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/fts_tokenizer.h"
#include "library/search/search_words.h"

namespace parlino {

// One word of a search (forEachSearchWord), with the tokens the
// table's tokenizer makes of it for a prefix query.
struct SearchTerm {
  std::string text;  // as typed; cut after its last kept token
  std::vector<std::string> tokens;
  std::vector<size_t> ends;  // where each token ends in text
  bool exact = false;        // the last token must match whole, not as a prefix
};

// The words of `text` in order, until they hold kMaxSearchTokens tokens; a
// word that the tokenizer cuts into no token still counts as one, as each
// counted as a term before tokens were counted.
std::vector<SearchTerm> searchTerms(std::string_view text, const FtsTokenizer& tokenizer);

// The FTS5 expression that all of `terms` match: each a quoted prefix term.
// Terms without tokens are left out: FTS5 drops them beside others, and
// alone they match nothing, which an empty expression also says.
std::string matchExpression(std::span<const SearchTerm> terms);

}  // namespace parlino
