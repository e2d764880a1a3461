#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "library/library.h"
#include "library/utf8.h"

namespace {

constexpr int kMaxTerms = 12;

// A user-perceived character belongs to a word when its first code point is a
// letter (Alphabetic) or has a numeric type; combining marks that follow ride
// along inside the cluster.
bool startsWordCharacter(std::string_view cluster) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(cluster.data(), i, static_cast<int32_t>(cluster.size()), c);
  if (c < 0) return false;
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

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

// Building a break iterator loads and compiles ICU's rules, which costs more
// than cutting a whole search text, so each thread builds one and keeps it.
icu::BreakIterator* clusterIterator() {
  thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return iterator.get();
}

}  // namespace

std::string Library::ftsQuery(std::string_view rawText) {
  const std::string text = sanitizeUtf8(rawText);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status),
      &utext_close);
  icu::BreakIterator* clusters = clusterIterator();
  if (U_FAILURE(status) || clusters == nullptr) return {};
  clusters->setText(utext.get(), status);
  if (U_FAILURE(status)) return {};

  std::string expression;
  int terms = 0;
  size_t tokenStart = std::string_view::npos;
  int32_t start = clusters->first();
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE;
       start = end, end = clusters->next()) {
    const auto cluster =
        std::string_view(text).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    if (startsWordCharacter(cluster)) {
      if (tokenStart == std::string_view::npos) tokenStart = static_cast<size_t>(start);
      continue;
    }
    if (tokenStart != std::string_view::npos) {
      appendTerm(expression, std::string_view(text).substr(tokenStart, start - tokenStart));
      tokenStart = std::string_view::npos;
      if (++terms == kMaxTerms) return expression;
    }
  }
  if (tokenStart != std::string_view::npos) {
    appendTerm(expression, std::string_view(text).substr(tokenStart));
  }
  return expression;
}
