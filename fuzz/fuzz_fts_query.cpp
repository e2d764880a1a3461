// ftsQuery on arbitrary bytes, with its promises checked: at most 12
// terms, each a double quote, a token without double quotes, a double quote
// and an asterisk, one blank between terms; every user-perceived character of
// a token starts with a letter or a number; and FTS5 accepts the expression
// as the search statement uses it.

#include <sqlite3.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/search/fts_query.h"
#include "text/utf8.h"

using namespace parlino;

namespace {

// Made once in LLVMFuzzerInitialize and shared by all inputs, so each run has to leave the
// statement ready for the next.
sqlite3* db = nullptr;
sqlite3_stmt* match = nullptr;
icu::BreakIterator* clusters = nullptr;

// Aborting is how a broken promise reaches the fuzzer, which then keeps the input. Since it does
// not return, the code after a check may rely on what was checked.
void violation(const char* why, const std::string& expression) {
  std::fprintf(stderr, "%s: [%s]\n", why, expression.c_str());
  std::abort();
}

// Needs a non-empty cluster, since U8_NEXT reads the first byte without a bounds check. It sets c
// to a negative value for ill-formed UTF-8, which counts as a no. The numeric type also admits
// numbers that are not decimal digits, such as fractions.
bool startsWithLetterOrNumber(std::string_view cluster) {
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(cluster.data(), i, static_cast<int32_t>(cluster.size()), c);
  return c >= 0 && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                    u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE);
}

void checkToken(std::string_view token, const std::string& expression) {
  if (token.empty()) violation("empty token", expression);
  if (!isValidUtf8(token)) violation("token is not UTF-8", expression);
  UErrorCode status = U_ZERO_ERROR;
  // The UText refers to the token's bytes without copying them, so the token must outlive the
  // iteration.
  std::unique_ptr<UText, decltype(&utext_close)> text(
      utext_openUTF8(nullptr, token.data(), static_cast<int64_t>(token.size()), &status),
      &utext_close);
  // ICU functions do nothing when status already holds a failure, so the one test below covers
  // both opening and setting the text.
  clusters->setText(text.get(), status);
  if (U_FAILURE(status)) std::abort();
  int32_t start = clusters->first();
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE;
       start = end, end = clusters->next()) {
    // Boundaries over a UTF-8 UText are byte offsets, so they can cut the token directly. An e
    // followed by a combining accent is one cluster of three bytes, and only the e has to be a
    // letter.
    if (!startsWithLetterOrNumber(token.substr(start, end - start))) {
      violation("a character of a token starts with neither a letter nor a number", expression);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* setup =
      "CREATE VIRTUAL TABLE dictations_fts USING fts5(final_text, raw_text, "
      "tokenize='unicode61 remove_diacritics 2');"
      "INSERT INTO dictations_fts VALUES ('Deployment of the Friday release', 'cafe\xCC\x81 "
      "\xC2\xBD price Q3'), ('\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text', NULL);";
  // The chain stops at the first failure, so sqlite3_errmsg reports the step that failed.
  if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
      sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT rowid FROM dictations_fts WHERE dictations_fts MATCH ?", -1,
                         &match, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot set up FTS5: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  UErrorCode status = U_ZERO_ERROR;
  clusters = icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string expression =
      ftsQuery(std::string_view(reinterpret_cast<const char*>(data), size));
  // No terms means nothing to check, and the loop below needs at least one character.
  if (expression.empty()) return 0;

  int terms = 0;
  size_t at = 0;
  // Each turn consumes one term. For "friday"* "rel"* the first turn finds the closing quote at 7,
  // the asterisk at 8 and the blank at 9, and the second starts at 10.
  while (true) {
    if (expression[at] != '"') violation("term does not open with a double quote", expression);
    const size_t close = expression.find('"', at + 1);
    if (close == std::string::npos) violation("term is not closed", expression);
    checkToken(std::string_view(expression).substr(at + 1, close - at - 1), expression);
    if (close + 1 >= expression.size() || expression[close + 1] != '*') {
      violation("term is not a prefix", expression);
    }
    ++terms;
    at = close + 2;
    if (at == expression.size()) break;
    // A trailing blank is refused here, so after the increment there is still a character to read
    // at the top of the loop.
    if (expression[at] != ' ' || at + 1 == expression.size())
      violation("bad separator", expression);
    ++at;
  }
  if (terms > 12) violation("more than 12 terms", expression);

  sqlite3_bind_text(match, 1, expression.data(), static_cast<int>(expression.size()),
                    SQLITE_TRANSIENT);
  int rc;
  // FTS5 parses the expression only when the statement runs, so a syntax error shows up in
  // stepping, not in binding. The rows themselves do not matter.
  while ((rc = sqlite3_step(match)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "FTS5 refuses the expression: %s\n", sqlite3_errmsg(db));
    violation("not accepted by MATCH", expression);
  }
  // Without the reset, binding the next input's expression would fail.
  sqlite3_reset(match);
  return 0;
}
