#include "library/search/term_matcher.h"

#include <cstdint>

namespace parlino {
namespace {

class Collector final : public FtsTokenizer::Sink {
 public:
  Collector(std::string& bytes, std::vector<std::pair<uint32_t, uint32_t>>& tokens, size_t end)
      : bytes_(bytes), tokens_(tokens), end_(end) {}
  bool token(std::string_view token, int /*start*/, int end) override {
    if (static_cast<size_t>(end) >= end_) return false;
    tokens_.emplace_back(static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(token.size()));
    bytes_ += token;
    return true;
  }

 private:
  std::string& bytes_;
  std::vector<std::pair<uint32_t, uint32_t>>& tokens_;
  size_t end_;  // tokens that reach this far are left out
};

}  // namespace

TermMatcher::TermMatcher(const FtsTokenizer& tokenizer, std::span<const SearchTerm> terms)
    : tokenizer_(tokenizer), terms_(terms) {}

bool TermMatcher::holds(const SearchTerm& term) const {
  const size_t length = term.tokens.size();
  if (length == 0 || tokens_.size() < length) return false;
  const auto at = [&](size_t i) {
    return std::string_view(bytes_).substr(tokens_[i].first, tokens_[i].second);
  };
  for (size_t first = 0; first + length <= tokens_.size(); ++first) {
    size_t i = 0;
    while (i + 1 < length && at(first + i) == term.tokens[i]) ++i;
    if (i + 1 == length && at(first + i).starts_with(term.tokens[i])) return true;
  }
  return false;
}

uint32_t TermMatcher::match(std::string_view column, bool cut, uint32_t wanted) {
  uint32_t found = 0;
  bytes_.clear();
  tokens_.clear();
  Collector collector(bytes_, tokens_, cut ? column.size() : SIZE_MAX);
  tokenizer_.tokenize(column, FTS5_TOKENIZE_DOCUMENT, collector);
  for (size_t i = 0; i < terms_.size(); ++i) {
    const uint32_t bit = uint32_t{1} << i;
    if ((wanted & bit) != 0 && holds(terms_[i])) found |= bit;
  }
  return found;
}

}  // namespace parlino
