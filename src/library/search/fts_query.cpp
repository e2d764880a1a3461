#include "library/search/fts_query.h"

#include "library/search/search_words.h"

namespace parlino {

namespace {

void appendTerm(std::string& expression, std::string_view token) {
  if (!expression.empty()) expression += ' ';
  expression += '"';
  // No token can hold a double quote (it separates words), but the quotes
  // must never be broken out of, so any that slipped through are dropped.
  for (const char c : token) {
    if (c != '"') expression += c;
  }
  expression += "\"*";
}

}  // namespace

std::string ftsQuery(std::string_view text) {
  std::string expression;
  int terms = 0;
  forEachSearchWord(text, [&](std::string_view word, bool runsToCut) {
    // Without the tokenizer nothing tells which part of a word cut short
    // would stay the same.
    if (runsToCut) return false;
    appendTerm(expression, word);
    return ++terms < kMaxSearchTokens;
  });
  return expression;
}

}  // namespace parlino
