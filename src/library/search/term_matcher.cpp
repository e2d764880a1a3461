#include "library/search/term_matcher.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "text/utf8.h"

namespace parlino {

bool mayHoldAll(const std::array<std::string_view, 2>& texts, std::span<const SearchTerm> terms,
                uint32_t wanted, AsciiFolding& folding, std::array<std::string, 2>& folded) {
  for (size_t c = 0; c < texts.size(); ++c) {
    if (!folding.fold(texts[c], folded[c])) return true;
  }
  for (size_t i = 0; i < terms.size() && i < 32; ++i) {
    if ((wanted & (uint32_t{1} << i)) == 0) continue;
    const std::vector<std::string>& tokens = terms[i].tokens;
    if (tokens.empty() || !std::all_of(tokens.begin(), tokens.end(), isAscii)) continue;
    const auto startsAToken = [&](const std::string& column, const std::string& token) {
      for (size_t at = column.find(token); at != std::string::npos;
           at = column.find(token, at + 1)) {
        if (at == 0 || !folding.insideToken(column[at - 1])) return true;
      }
      return false;
    };
    const auto holds = [&](const std::string& column) {
      return std::all_of(tokens.begin(), tokens.end(),
                         [&](const std::string& token) { return startsAToken(column, token); });
    };
    if (!holds(folded[0]) && !holds(folded[1])) return false;
  }
  return true;
}

class TermMatcher::Reader final : public FtsTokenizer::Sink {
 public:
  Reader(TermMatcher& matcher, size_t end, uint32_t wanted)
      : matcher_(matcher), end_(end), wanted_(wanted) {}

  bool token(std::string_view token, int /*start*/, int end) override {
    if (static_cast<size_t>(end) >= end_) return false;
    const std::span<const SearchTerm> terms = matcher_.terms_;
    for (size_t i = 0; i < terms.size(); ++i) {
      const uint32_t bit = uint32_t{1} << i;
      if ((wanted_ & bit) != 0 && (found_ & bit) == 0 && endsWith(terms[i], token)) found_ |= bit;
    }
    std::vector<std::string>& recent = matcher_.recent_;
    if (!recent.empty()) recent[seen_ & (recent.size() - 1)].assign(token);
    ++seen_;
    return (found_ & wanted_) != wanted_;
  }

  uint32_t found() const { return found_; }

 private:
  // Whether the term ends with `token`, its last token as a prefix of it
  // (or the whole of it, for a term matched exactly), and the tokens before
  // it are the last ones read. The token is compared first: it rules out
  // nearly every place.
  bool endsWith(const SearchTerm& term, std::string_view token) const {
    const size_t length = term.tokens.size();
    if (length == 0 || !token.starts_with(term.tokens.back())) return false;
    if (term.exact && token.size() != term.tokens.back().size()) return false;
    if (seen_ < length - 1) return false;
    const std::vector<std::string>& recent = matcher_.recent_;
    const size_t first = seen_ - (length - 1);
    for (size_t k = 0; k + 1 < length; ++k) {
      if (recent[(first + k) & (recent.size() - 1)] != term.tokens[k]) return false;
    }
    return true;
  }

  TermMatcher& matcher_;
  size_t end_;  // tokens that reach this far are left out
  uint32_t wanted_;
  uint32_t found_ = 0;
  size_t seen_ = 0;  // tokens read
};

TermMatcher::TermMatcher(const FtsTokenizer& tokenizer, std::span<const SearchTerm> terms)
    : tokenizer_(tokenizer), terms_(terms) {
  size_t longest = 1;
  for (const SearchTerm& term : terms) longest = std::max(longest, term.tokens.size());
  // The tokens before a term's last; a power of two, so that a place in
  // turn is a mask, not a division. Terms of one token need none.
  if (longest > 1) recent_.resize(std::bit_ceil(longest - 1));
}

uint32_t TermMatcher::match(std::string_view column, bool cut, uint32_t wanted) {
  if (wanted == 0) return 0;
  Reader reader(*this, cut ? column.size() : SIZE_MAX, wanted);
  tokenizer_.tokenize(column, FTS5_TOKENIZE_DOCUMENT, reader);
  return reader.found();
}

}  // namespace parlino
