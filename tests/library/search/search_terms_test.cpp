#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/search/fts_tokenizer.h"
#include "library/search/search_terms.h"

using namespace parlino;

namespace {

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string quoted(const std::string& term) {
  return std::string("\"").append(term).append("\"*");
}

class SearchTerms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(connection_.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY), SQLITE_OK);
    tokenizer_ = FtsTokenizer::create(connection_, {"unicode61", "remove_diacritics", "2"});
    ASSERT_TRUE(tokenizer_);
  }
  void TearDown() override { tokenizer_.reset(); }
  std::string expression(const std::string& text) {
    return matchExpression(searchTerms(text, *tokenizer_));
  }
  sqlite::Connection connection_;
  std::optional<FtsTokenizer> tokenizer_;
};

TEST_F(SearchTerms, AtMostTwelveTokensAsTheIndexCutsThem) {
  const std::string zwj = "\u200d";
  const struct {
    std::string text;
    std::string expression;
  } cases[] = {
      {"deploy Friday", R"("deploy"* "Friday"*)"},
      {"a b c d e f g h i j k l m n",
       R"("a"* "b"* "c"* "d"* "e"* "f"* "g"* "h"* "i"* "j"* "k"* "l"*)"},
      // One word of many tokens counts each; the twelfth ends it.
      {repeated("a" + zwj, 5000), quoted(repeated("a" + zwj, 11) + "a")},
      {std::string("x y ").append(repeated("a" + zwj, 20)).append(" z"),
       std::string(R"("x"* "y"* )").append(quoted(repeated("a" + zwj, 9) + "a"))},
      // A word without tokens counts as one and reaches no expression.
      {"\u24d0 budget", R"("budget"*)"},
      {repeated("\u24d0 ", 12) + "budget", ""},
      {"\u24d0", ""},
      // Diacritics stay in the text; the tokenizer folds them in FTS5 too.
      {"Zürich café", R"("Zürich"* "café"*)"},
  };
  for (const auto& c : cases) EXPECT_EQ(expression(c.text), c.expression) << c.text.substr(0, 80);
}

TEST_F(SearchTerms, TextPastItsFirstKilobytesIsNeverRead) {
  // A word that never ends is still cut at its twelfth token, and reading
  // stops at kMaxSearchBytes however long the text.
  const std::string huge = repeated("a\u200d", 200000);
  const auto terms = searchTerms(huge, *tokenizer_);
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(terms[0].tokens.size(), static_cast<size_t>(kMaxSearchTokens));
  const auto blanks = searchTerms(std::string(1 << 20, ' ') + "budget", *tokenizer_);
  EXPECT_TRUE(blanks.empty());
}

TEST_F(SearchTerms, TheByteLimitNeverChangesAToken) {
  // e and a combining acute fold to one byte of three: a word of them cut at
  // the limit would be a shorter token, found in other dictations.
  const std::string accents = repeated("e\u0301", 25000);
  EXPECT_EQ(expression("plan " + accents), quoted("plan"));
  // The tokens before the one that reaches the limit stay.
  const std::string joined = "budget\u200d" + repeated("e\u0301", 25000);
  EXPECT_EQ(expression(joined), quoted("budget"));
  // A word that ends before the limit is read whole.
  const std::string padded = std::string(kMaxSearchBytes - 7, ' ') + "budget x";
  EXPECT_EQ(expression(padded), quoted("budget"));
}

}  // namespace
