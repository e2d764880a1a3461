#include "library/search/search_terms.h"

#include "library/search/search_words.h"

namespace parlino {

namespace {

class TokenCollector final : public FtsTokenizer::Sink {
 public:
  TokenCollector(SearchTerm& term, int room) : term_(term), room_(room) {}
  bool token(std::string_view token, int /*start*/, int end) override {
    if (static_cast<int>(term_.tokens.size()) == room_) {
      cut_ = true;
      return false;
    }
    term_.tokens.emplace_back(token);
    term_.ends.push_back(static_cast<size_t>(end));
    return true;
  }
  bool cut() const { return cut_; }

 private:
  SearchTerm& term_;
  int room_;
  bool cut_ = false;
};

}  // namespace

std::vector<SearchTerm> searchTerms(std::string_view text, const FtsTokenizer& tokenizer) {
  std::vector<SearchTerm> terms;
  int used = 0;
  forEachSearchWord(text, [&](std::string_view word, bool runsToCut) {
    SearchTerm& term = terms.emplace_back();
    // No word holds a double quote (it separates words), but one must never
    // end the quoted term early, so any that slipped through goes.
    for (const char c : word) {
      if (c != '"') term.text += c;
    }
    TokenCollector collector(term, kMaxSearchTokens - used);
    tokenizer.tokenize(term.text, FTS5_TOKENIZE_QUERY | FTS5_TOKENIZE_PREFIX, collector);
    // What follows the last kept token would only be thrown away by the
    // tokenizer again; cutting it keeps the term's text to what counts.
    if (collector.cut()) term.text.resize(term.ends.back());
    // A word cut short by the byte limit keeps the tokens the cut cannot
    // have changed: all but one that reaches the cut, which might go on.
    if (runsToCut && !collector.cut()) {
      if (!term.ends.empty() && term.ends.back() >= term.text.size()) {
        term.tokens.pop_back();
        term.ends.pop_back();
      }
      if (term.tokens.empty()) {
        terms.pop_back();
        return false;
      }
      term.text.resize(term.ends.back());
    }
    used += std::max<int>(1, static_cast<int>(term.tokens.size()));
    return used < kMaxSearchTokens;
  });
  return terms;
}

std::string matchExpression(std::span<const SearchTerm> terms) {
  std::string expression;
  for (const SearchTerm& term : terms) {
    if (term.tokens.empty()) continue;
    if (!expression.empty()) expression += ' ';
    expression += '"';
    expression += term.text;
    expression += term.exact ? "\"" : "\"*";
  }
  return expression;
}

}  // namespace parlino
