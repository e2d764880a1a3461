#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/search/fts_tokenizer.h"

namespace parlino {

// One word of a search, cut where ftsQuery cuts words, with the tokens the
// table's tokenizer makes of it for a prefix query.
struct SearchTerm {
  std::string text;  // as typed; cut after its last kept token
  std::vector<std::string> tokens;
  std::vector<size_t> ends;  // where each token ends in text
  bool exact = false;        // the last token must match whole, not as a prefix
};

// A search reads at most this many tokens.
inline constexpr int kMaxSearchTokens = 12;
// Text past this many bytes of a search is never read: more than twelve
// tokens of the longest size FTS5 keeps (a word holds one, so nothing of a
// short query is lost) would take hundreds of kilobytes; a prompt that long
// is no search.
inline constexpr size_t kMaxSearchBytes = 64 * 1024;

// The words of `text` in order, until they hold kMaxSearchTokens tokens; a
// word that the tokenizer cuts into no token still counts as one, as each
// counted as a term before tokens were counted.
std::vector<SearchTerm> searchTerms(std::string_view text, const FtsTokenizer& tokenizer);

// The FTS5 expression that all of `terms` match: each a quoted prefix term.
// Terms without tokens are left out: FTS5 drops them beside others, and
// alone they match nothing, which an empty expression also says.
std::string matchExpression(std::span<const SearchTerm> terms);

}  // namespace parlino
