#include "library/search/fts_query.h"

#include "text/clusters.h"
#include "text/utf8.h"

namespace parlino {

namespace {

constexpr int kMaxTerms = 12;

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

std::string ftsQuery(std::string_view rawText) {
  const std::string text = sanitizeUtf8(rawText);
  const std::string_view view = text;
  std::string expression;
  int terms = 0;
  size_t tokenStart = std::string_view::npos;
  forEachCluster(view, [&](std::string_view cluster, size_t offset) {
    if (isWordCluster(cluster)) {
      if (tokenStart == std::string_view::npos) tokenStart = offset;
      return true;
    }
    if (tokenStart != std::string_view::npos) {
      appendTerm(expression, view.substr(tokenStart, offset - tokenStart));
      tokenStart = std::string_view::npos;
      if (++terms == kMaxTerms) return false;
    }
    return true;
  });
  if (tokenStart != std::string_view::npos && terms < kMaxTerms) {
    appendTerm(expression, view.substr(tokenStart));
  }
  return expression;
}

}  // namespace parlino
